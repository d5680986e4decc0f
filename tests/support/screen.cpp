// Test helpers for drawing straight onto a headless screen.
#include "support/screen.h"

#include <gtest/gtest.h>

#include "platform/testhooks.h"

namespace testsupport {

// Opens a headless screen and reads its pixels back; open_headless_screen comes first, and when
// the start fails its ASSERT_EQ returns before initgraph.
void open_headless_screen(const char *trace_path) {
  ASSERT_EQ(start_headless({.trace_path = trace_path}), 0);
  int driver = 9, mode = 2;
  plat::initgraph(&driver, &mode, "");
}

void open_background_screen() {
  open_headless_screen();
  plat::setfillstyle(1, 1);
  plat::bar(0, 0, plat::screen_width - 1, plat::screen_height - 1);
}

int64_t virtual_ms() { return plat::elapsed_us() / 1000; }

int count_colour(int x1, int y1, int x2, int y2, int colour) {
  int n = 0;
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++) n += plat::getpixel(x, y) == colour;
  return n;
}

// Corners are inclusive: 0,0 to 9,4 needs 10 * 5 = 50 matching pixels.
bool region_is(int x1, int y1, int x2, int y2, int colour) {
  return count_colour(x1, y1, x2, y2, colour) == (x2 - x1 + 1) * (y2 - y1 + 1);
}

// The explicit length keeps bytes of colour 0, which would otherwise end the string.
std::string snapshot() {
  return std::string(reinterpret_cast<const char *>(plat::screen_indices()),
                     plat::screen_width * plat::screen_height);
}

}  // namespace testsupport
