// Serving a paid drink in the cup window: its colour, the cup drop, the pour,
// the filling, the sugar and "Thank You".
#pragma once

#include <cstdint>

// Serves the drink with code drink: its colour, the cup, the pour (with the
// pouring tone when snd is not 0), a sugar for a code ending in 5 or 6 and
// a second for 6, then "Thank You", and half a second more.
void servedrink(int16_t drink, int16_t snd);
// The cup grows out of the nozzle and sinks to rest in the bay; the cursor is
// hidden meanwhile.
void dropcup();
// The stream runs down from the nozzle into the resting cup, in the drink's
// colour.
void startpouring();
// The drink rises in the cup to below its rim, then the stream stops.
void fillcup();
// One portion of sugar falls from the nozzle into the drink.
void dropsugar();
