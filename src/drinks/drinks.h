// The drinks catalogue: drink codes, the texts shown for them, and what each
// drink takes besides its cup and its own portion.
#pragma once

#include <cstdint>

// A code the catalogue knows that no drink has: refused with a message of its
// own.
constexpr uint32_t hidden_code = 20361;

// A drink code's first digit is its type: tea, coffee, chocolate, orange,
// lemon (1 to 5).
constexpr int drinktypes = 5;
constexpr uint32_t drinktype(uint32_t code) { return code / 100; }

// The price format of the drink with this code (one "%.2f" for the price in
// pounds), "~" for the hidden code, "!" for any other number. Never null.
const char *getdrink(uint32_t number);

// The portions of milk and sugar a drink takes.
struct extras {
  int16_t milk, sugar;
};
// What the drink with this code takes by the last two digits of its code: a
// hot drink (types 1 to 3) milk for 00, 05 and 06, one sugar for 05 and 15,
// two for 06 and 16; a fruit drink (types 4 and 5) neither. None for a number
// that is no such code.
extras recipe(uint32_t code);
