// The drinks catalogue: drink codes and the texts shown for them.
#pragma once

#include <cstdint>

constexpr uint32_t hidden_code = 20361;

// The price format of the drink with this code (one "%.2f" for the price in
// pounds), "~" for the hidden code, "!" for any other number. Never null.
const char *getdrink(uint32_t number);
