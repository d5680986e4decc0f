// The window's icon: the machine's own picture, the same as the desktop's.
#pragma once

struct SDL_Window;

namespace plat::detail {

// width x height pixels, 4 bytes each (red, green, blue, alpha), row by row.
struct window_icon_picture {
  int width, height;
  const unsigned char *rgba;
};

// The picture made at build time from a screenshot of the machine. Only the
// program itself has it: the build's first program, which takes that very
// screenshot, and the test programs are built without one.
extern const window_icon_picture window_icon;

// Gives the window the machine's icon, when the program has one; otherwise
// the window keeps the desktop's own.
void set_window_icon(SDL_Window *window);

}  // namespace plat::detail
