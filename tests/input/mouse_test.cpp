// Reading the mouse through the platform's driver, and the reset with and
// without a pointer.
#include "input/mouse.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/screen.h"

using namespace testsupport;

namespace {

// Starts the headless platform with a script moving the pointer.
void start_with_script(const std::string &script, bool no_mouse = false) {
  ASSERT_EQ(start_headless({.script_text = script.c_str(), .no_mouse = no_mouse}), 0);
  int driver = 9, mode = 2;
  plat::initgraph(&driver, &mode, "");
}

struct reading {
  int left, x, y;
};

reading read(int16_t flag) {
  mouse m = mouse_read(flag);
  return {m.left_button, m.x_position, m.y_position};
}

void expect_reading(reading got, reading want) {
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
}

TEST(Mouse, ResetReportsWhetherAPointerIsThere) {
  start_with_script("passes 1\n");
  EXPECT_EQ(initialise_mouse(), -1);
  start_with_script("passes 1\n", true);
  EXPECT_EQ(initialise_mouse(), 0);
}

TEST(Mouse, ReadGivesTheLeftButtonAndThePointerInScreenPixels) {
  start_with_script("press 100 200\nmove 639 479\nrelease 0 5\n");
  ASSERT_EQ(initialise_mouse(), -1);
  expect_reading(read(-1), {1, 100, 200});
  expect_reading(read(-1), {1, 639, 479});
  expect_reading(read(-1), {0, 0, 5});
}

TEST(Mouse, ReadWithFlagZeroGivesZerosWithoutAskingTheDriver) {
  start_with_script("press 100 200\nmove 150 250\nrelease 300 400\n");
  ASSERT_EQ(initialise_mouse(), -1);
  expect_reading(read(-1), {1, 100, 200});
  // Each reading from the driver takes the script one step on: had these
  // asked it, the next reading would be past the move.
  for (int i = 0; i < 3; i++) expect_reading(read(0), {0, 0, 0});
  expect_reading(read(-1), {1, 150, 250});
}

}  // namespace
