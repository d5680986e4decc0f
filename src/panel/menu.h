// The drinks menu board: the codes of the 19 drinks, with every cell whose
// ingredient has run out filled in.
#pragma once

#include <cstdint>

// The board's outer edge, both corners included: menu draws nothing outside it.
constexpr int16_t menuboard_left = 247, menuboard_top = 142;
constexpr int16_t menuboard_right = 617, menuboard_bottom = 398;

// Redraws the whole board from the stock levels in values (the operator's
// settings, drinks/settings.h).
void menu(const int16_t *values);
