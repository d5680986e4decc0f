// Operator mode: browsing and setting the clock, the prices and the stock
// levels on the keypad, and Exit+Save.
#pragma once

#include "app/machine.h"

// Submitting the operator code: "Operator Mode", then "Exit+Save".
void enteroperatormode(machine *m);
// The handlers of the two operator states, for button code b.
void handlebrowsing(machine *m, int16_t b);  // state_browsing
void handleentering(machine *m, int16_t b);  // state_entering
