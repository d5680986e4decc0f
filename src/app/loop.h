// The main loop: one pass at a time, and the dispatch of a button code.
#pragma once

#include "app/machine.h"

// One pass: clock refresh, mouse, idle counter and time-out, cup countdown,
// and a press or a release of the left button.
void runpass(machine *m);
// Acts on button code b: QUIT!!, On and Off in every state, then the one
// handler of the machine's state.
void dispatch(machine *m, int16_t b);
