// Reads the dot-matrix display back off a headless screen, column by column.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace probe {

// What the display shows: entry p (1..130) is the bitmap of lit dots of
// column p, bit 0 the top row. Entry 0 is unused.
using dots = std::array<uint16_t, 131>;

inline int dot_x(int position) { return 105 + 4 * (position - 1); }
inline int dot_y(int row) { return 91 + 4 * (row - 1); }

inline uint16_t column(int position) {
  uint16_t bits = 0;
  for (int r = 1; r <= 7; r++)
    if (plat::getpixel(dot_x(position) + 1, dot_y(r) + 1) == 8) bits |= 1u << (r - 1);
  return bits;
}

inline dots read() {
  dots p{};
  for (int c = 1; c <= 130; c++) p[c] = column(c);
  return p;
}

}  // namespace probe
