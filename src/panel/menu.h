// The drinks menu board: the codes of the 19 drinks, with every cell whose
// ingredient has run out filled in.
#pragma once

#include <cstdint>

// Redraws the whole board from the stock levels in values (the operator's
// settings, app/settings.h).
void menu(const int16_t *values);
