// The mouse: reset, show and hide the cursor, and read the left button and
// the pointer position.
#pragma once

#include <cstdint>

// One reading of the mouse.
struct mouse {
  uint8_t left_button;  // 1 while the left button is down
  int16_t x_position;   // screen pixels, 0 at the left
  int16_t y_position;   // screen pixels, 0 at the top
};

// -1 when a mouse is there, 0 when none is; the cursor is left hidden.
int16_t initialise_mouse();
// Undoes one hide_mouse; the cursor shows once every hide has been undone.
void display_mouse();
// Hides the cursor until the matching display_mouse; hides nest.
void hide_mouse();
// One reading; all zeros without asking the driver when mouse_flag is 0.
mouse mouse_read(int16_t mouse_flag);
