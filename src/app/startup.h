// Start-up: the screen and its colours, the mouse, the buttons and the
// start-up picture, up to the moment the main loop may run.
#pragma once

#include "app/machine.h"
#include "platform/platform.h"

// The label, the centre and the face of every live button, in button order
// (AmountOfButtons entries), for a script that pushes buttons by label and a
// backend that works them by keys.
void buttonspots(plat::button_spot *spots);

// Tells the platform's configuration what it needs of the machine: its
// buttons, written into spots (AmountOfButtons entries, kept for the whole
// run), and, when m is given, the sound switch the On/Off key reads.
void describemachine(plat::config *cfg, plat::button_spot *spots, const machine *m);

// Opens the screen, recolours six colour indices, resets the mouse, builds
// and draws the buttons, paints the front panel and the menu board, shows the
// cursor and scrolls the power-on message. False when no mouse driver
// answers: the screen is closed again, nothing more is drawn, and the machine
// must stop with "Mouse Initialisation Failed".
bool startmachine(machine *m);
