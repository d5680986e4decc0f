// The main loop: one pass at a time, the idle counter, and the dispatch of a
// button code.
#pragma once

#include "app/machine.h"

// The idle counter's count at which a half-finished selection is given up.
constexpr uint32_t idle_timeout = 100000;

// One pass: clock refresh, mouse, idle counter and time-out, cup countdown,
// and a press or a release of the left button.
void runpass(machine *m);
// Whether the idle counter counts this pass (otherwise it starts again from
// 0): while a selection waits unfinished, and after a Cancel while the
// machine is ready; never with money in or in operator mode, so a time-out
// can never strand a customer's coins.
bool idlecounts(const machine *m);
// Acts on button code b: QUIT!!, On and Off in every state, then the one
// handler of the machine's state.
void dispatch(machine *m, int16_t b);
