// The customer's side of the machine: typing a drink code, paying for it,
// getting money back, and the vend.
#pragma once

#include "app/machine.h"

// The handlers of the three customer states, for button code b.
void handleready(machine *m, int16_t b);      // state_ready
void handleselecting(machine *m, int16_t b);  // state_selecting
void handlepaying(machine *m, int16_t b);     // state_paying
