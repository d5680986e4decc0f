// The screen shown in the window: the window's own pixels, scaled from the
// screen by the program (scale.h), and sent to the display only where the
// drawing changed them, on X11 while the machine goes on.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace plat::detail {

// Ties the picture to the window, sharp or nearest-neighbour at sizes that
// are not a whole multiple; false (with SDL's reason) when the window has no
// pixels to draw on.
bool picture_open(SDL_Window *window, bool sharp);
void picture_close();

// The window's size changed, or the display lost what it showed.
void picture_resized();
void picture_exposed();

// Whether something drawn, or the window itself, waits to be shown.
bool picture_pending();
// Whether the last picture shown is still on its way to the display; once it
// has gone an event comes, which wakes a wait for events.
bool picture_sending();
// Shows it, once the last one has gone; returns false when the window is no
// longer there to show it on.
bool picture_show();

// The picture as the window would show it now, at the window's size in
// pixels, bars and all: 3 bytes of RGB a pixel, row by row. False (with
// SDL's reason) when the window has no pixels.
bool picture_snapshot(std::vector<uint8_t> *rgb, int *width, int *height);

// The screen pixel under the pointer at window position (x, y); off the
// picture, the nearest one on its edge.
void picture_pointer(int x, int y, int16_t *sx, int16_t *sy);

}  // namespace plat::detail
