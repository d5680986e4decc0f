// What the machine shows by itself between customers: the ready message that
// follows the clock, the time-out and sound messages, and the clearing of the
// cup window after a vend.
#pragma once

#include "app/machine.h"

// Each pass: the ready message again when the minute has changed while the
// machine is ready.
void clockrefresh(machine *m);
// The ready message, revealed, when the idle counter times out.
void timeoutmessage(machine *m);
// "Sound On" or "Sound Off".
void soundmessage(int16_t snd);
// The cup window, empty again once the countdown after a vend has run.
void clearcup();
