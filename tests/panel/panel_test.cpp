// The front panel: its static painting, the exact-change light in both
// states, and the ready message at several times of day.
#include "panel/panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "support/screen.h"

using namespace testsupport;

namespace {

// True when the one-pixel outline of the rectangle is colour all round.
bool outline_is(int x1, int y1, int x2, int y2, int colour) {
  return region_is(x1, y1, x2, y1, colour) && region_is(x1, y2, x2, y2, colour) &&
         region_is(x1, y1, x1, y2, colour) && region_is(x2, y1, x2, y2, colour);
}

TEST(Panel, PaintsTitleSoundBezelMenuPanelLightAndCupWindow) {
  open_background_screen();
  plat::setcolor(0);  // what the buttons drawn before it leave current
  paintscreen();

  // The title, in colour 0, stops before "Sound" in colour 10 at column 435.
  EXPECT_GT(count_colour(25, 460, 434, 467, 0), 0);
  EXPECT_EQ(count_colour(435, 460, 639, 467, 0), 0);
  EXPECT_EQ(count_colour(0, 460, 24, 467, 0), 0);
  EXPECT_GT(count_colour(435, 460, 474, 467, 10), 0);
  EXPECT_EQ(count_colour(475, 460, 639, 467, 10), 0);

  // The bezel's rings from the inside out; the display face itself untouched.
  EXPECT_TRUE(outline_is(103, 89, 625, 119, 0));
  EXPECT_TRUE(outline_is(102, 88, 626, 120, 8));
  EXPECT_TRUE(outline_is(101, 87, 627, 121, 7));
  EXPECT_TRUE(outline_is(100, 86, 628, 122, 15));
  EXPECT_TRUE(region_is(104, 90, 624, 118, 1));
  EXPECT_TRUE(outline_is(99, 85, 629, 123, 1));

  // The menu panel in colour 14 all round the light's frame.
  EXPECT_TRUE(region_is(245, 140, 504, 400, 14));
  EXPECT_TRUE(region_is(505, 202, 620, 400, 14));
  EXPECT_TRUE(region_is(616, 140, 620, 201, 14));
  EXPECT_TRUE(region_is(505, 140, 615, 144, 14));
  EXPECT_TRUE(outline_is(244, 139, 621, 401, 1));

  // The light, unlit, in a raised frame whose face shows a one-pixel rim.
  EXPECT_TRUE(outline_is(507, 147, 613, 199, 7));
  EXPECT_TRUE(outline_is(508, 148, 612, 198, 0));
  EXPECT_EQ(plat::getpixel(510, 150), 4);
  EXPECT_EQ(plat::getpixel(505, 145), 1);  // the bevel's dark outer corner
  EXPECT_EQ(plat::getpixel(506, 170), 15);

  // The empty cup window: frame, recess and nozzle.
  EXPECT_EQ(plat::getpixel(24, 300), 0);
  EXPECT_EQ(plat::getpixel(121, 300), 8);
  EXPECT_EQ(plat::getpixel(121, 165), 0);
}

// Every lamp picture: the lamp's colour, and the screen inside the frame.
struct lamp {
  int colour;
  std::string picture;
};

lamp draw_light(int16_t onoff) {
  drawchangelight(onoff);
  return {plat::getpixel(600, 190), snapshot()};
}

TEST(Panel, ChangeLightLitOnlyForZeroAndTheSameEveryTime) {
  open_background_screen();
  paintscreen();
  lamp unlit = draw_light(1);
  lamp lit = draw_light(0);
  EXPECT_EQ(unlit.colour, 4);
  EXPECT_EQ(lit.colour, 12);
  EXPECT_NE(unlit.picture, lit.picture);

  // Any non-zero flag puts it out, and repeats never move anything.
  const int16_t flags[] = {2, -1, 0, 1, 0, 0, 32767, -32768, 1};
  for (int16_t f : flags) {
    lamp l = draw_light(f);
    EXPECT_EQ(l.picture, f != 0 ? unlit.picture : lit.picture) << f;
  }
}

// The pixels of the rectangle, row by row.
std::string region(int x1, int y1, int x2, int y2) {
  std::string pixels;
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++) pixels += static_cast<char>(plat::getpixel(x, y));
  return pixels;
}

TEST(Panel, ChangeLightShowsBothLinesAndNeverTheFramesLabel) {
  for (int16_t onoff : {0, 1}) {
    open_background_screen();
    paintscreen();
    drawchangelight(onoff);
    std::string lamp = region(509, 149, 611, 197);

    // Only the lamp's colour and the two lines in colour 0, "Exact Change" at
    // (513, 163) and "   Please   " at (513, 175): no trace of "Change".
    open_headless_screen();
    plat::setfillstyle(1, onoff != 0 ? 4 : 12);
    plat::bar(509, 149, 611, 197);
    plat::setcolor(0);
    plat::outtextxy(513, 163, "Exact Change");
    plat::outtextxy(537, 175, "Please");
    EXPECT_EQ(lamp, region(509, 149, 611, 197)) << "onoff " << onoff;
  }
}

struct clockcase {
  int seconds;  // time of day
  const char *text;
};

TEST(Panel, ReadyMessageShowsHoursAndMinutesInTwentyOneCharacters) {
  const clockcase cases[] = {
      {9 * 3600 + 5 * 60 + 59, "Ready To Vend    9:05"},
      {0, "Ready To Vend    0:00"},
      {23 * 3600 + 59 * 60 + 59, "Ready To Vend   23:59"},
      {10 * 3600, "Ready To Vend   10:00"},
  };
  for (const clockcase &c : cases) {
    ASSERT_EQ(start_headless({.clock_seconds = c.seconds}), 0);
    char buf[readymsg_size];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(readymsg(buf), buf);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(std::strlen(buf), 21u);
  }
  plat::finish();
}

TEST(Panel, ReadyMessageFollowsAClockSetLater) {
  open_headless_screen();  // starts at 12:00
  int32_t now = plat::time(nullptr);
  int32_t later = now + 7 * 3600 + 4 * 60;
  plat::stime(&later);
  char buf[readymsg_size];
  EXPECT_STREQ(readymsg(buf), "Ready To Vend   19:04");
  plat::finish();
}

}  // namespace
