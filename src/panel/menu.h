// The drinks menu board: the codes of the 19 drinks, with every cell whose
// ingredient has run out filled in.
#pragma once

#include <cstdint>

// Redraws the whole board from the stock levels in values (16 entries).
void menu(const int16_t *values);
