// The mouse cursor's hide count: the reset hides it, hides nest, shows never
// go past visible, and every drawing routine leaves the count as it found it.
#include <gtest/gtest.h>

#include "cup/cupwindow.h"
#include "drinks/settings.h"
#include "input/button.h"
#include "input/mouse.h"
#include "panel/menu.h"
#include "panel/panel.h"
#include "platform/testhooks.h"
#include "support/screen.h"

TEST(Cursor, ResetHidesAndShowsNest) {
  testsupport::open_headless_screen();
  ASSERT_EQ(initialise_mouse(), -1);
  EXPECT_EQ(plat::mouse_hide_count(), -1);
  display_mouse();
  EXPECT_EQ(plat::mouse_hide_count(), 0);
  display_mouse();  // never above visible
  EXPECT_EQ(plat::mouse_hide_count(), 0);
  hide_mouse();
  hide_mouse();
  EXPECT_EQ(plat::mouse_hide_count(), -2);
  display_mouse();
  EXPECT_EQ(plat::mouse_hide_count(), -1);  // still hidden: one more show needed
  display_mouse();
  EXPECT_EQ(plat::mouse_hide_count(), 0);
  initialise_mouse();
  EXPECT_EQ(plat::mouse_hide_count(), -1);
}

TEST(Cursor, DrawingRoutinesLeaveItAsTheyFoundIt) {
  testsupport::open_headless_screen();
  initialise_mouse();
  display_mouse();
  const int16_t values[valuecount] = {0, 0, 40, 40, 35, 30, 25, 0, 10, 0, 10, 10, 10, 10, 10, 10};
  buttontype b = setbutton(10, 10, 30, 30, "1");
  drawbutton(b);
  EXPECT_EQ(plat::mouse_hide_count(), 0);
  highlightbutton(b);
  EXPECT_EQ(plat::mouse_hide_count(), 0);
  drawchangelight(0);
  EXPECT_EQ(plat::mouse_hide_count(), 0);
  menu(values);
  EXPECT_EQ(plat::mouse_hide_count(), 0);
  drawcupwindow();
  EXPECT_EQ(plat::mouse_hide_count(), 0);
}
