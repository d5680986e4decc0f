// The picture scaled to the window: where it sits, and how each of its
// pixels is made from the screen's. Plain memory in and out, so that it can
// be tried without a display.
//
// A whole multiple of 640x480 is nearest-neighbour, every dot a square of
// pixels. Any other size is either nearest-neighbour too, or sharp: the
// screen enlarged by the smallest whole multiple that covers the picture's
// size, nearest-neighbour, then brought down to that size with linear
// filtering, so that every dot and letter keeps its shape and only the
// edges between dots are blended.
#pragma once

#include <cstdint>
#include <vector>

namespace plat::detail {

// One axis: for each pixel of the picture in the window, the two screen
// pixels it is made from and the weight of the second, out of 256 (0 when
// it is made from the first alone); for each screen pixel, the first and
// last picture pixels it reaches.
struct scale_axis {
  std::vector<int16_t> from, next;
  std::vector<uint16_t> weight;
  std::vector<int> reach_first, reach_last;
};

struct scaling {
  int window_width = 0, window_height = 0;
  int left = 0, top = 0;      // the picture's place in the window
  int width = 0, height = 0;  // and its size, the screen's shape kept
  int factor = 0;             // the whole multiple it is, or 0
  scale_axis x, y;
};

// The picture in a window of window_width x window_height (at least 1x1):
// as large as fits with the screen's shape, centred, bars either side.
void plan_scaling(scaling *s, int window_width, int window_height, bool sharp);

// The screen pixel under window pixel (wx, wy); off the picture (the bars),
// the nearest one on its edge.
void window_to_screen(const scaling &s, int wx, int wy, int *x, int *y);

// How a 32-bit window pixel holds its colour: 8-bit red, green and blue at
// these shifts, with `fixed` set in every pixel.
struct pixel_layout {
  int red_shift, green_shift, blue_shift;
  uint32_t fixed;
};

// A rectangle of window pixels.
struct pixel_rect {
  int x, y, w, h;
};

// Draws into the window's pixels (out, pitch pixels a row) the part of the
// picture that the screen's columns x1..x2 of rows y1..y2 reach, made from
// indices (the 640x480 screen) shown in colours rgb; returns that part.
pixel_rect scale_block(const scaling &s, const uint8_t *indices, const uint8_t rgb[16][3],
                       const pixel_layout &layout, int x1, int x2, int y1, int y2, uint32_t *out,
                       int pitch);

}  // namespace plat::detail
