// Serving a paid drink in the cup window: its colour, the cup drop, the pour,
// the filling, the sugar and "Thank You".
#pragma once

#include <cstdint>

void servedrink(int16_t drink, int16_t snd);
void dropcup();
void startpouring();
void fillcup();
void dropsugar();
