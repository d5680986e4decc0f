// The mouse, over the platform's mouse driver.
#include "input/mouse.h"

#include "platform/platform.h"

int16_t initialise_mouse() { return plat::mouse_reset(); }

void display_mouse() { plat::mouse_show(); }

void hide_mouse() { plat::mouse_hide(); }

mouse mouse_read(int16_t mouse_flag) {
  mouse reading = {0, 0, 0};
  if (mouse_flag == 0) return reading;
  uint16_t buttons = 0;
  plat::mouse_state(&buttons, &reading.x_position, &reading.y_position);
  // Bit 0 of the driver's mask is the left button: 3, left and right together, gives 1, while 2,
  // right alone, gives 0.
  reading.left_button = (buttons & 1) ? 1 : 0;
  return reading;
}
