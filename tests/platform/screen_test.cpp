// The screen primitives on the memory screen: both ends included, the fill
// styles, the ellipse and flood fill the cup window relies on, text, and
// clipping at and far beyond the screen's edges.
#include "support/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

using namespace testsupport;

namespace {

constexpr int W = plat::screen_width;
constexpr int H = plat::screen_height;
constexpr int all = W * H;

// Each test gets a newly opened screen, so colours, fill style and palette set in one do not reach
// the next.
class Screen : public ::testing::Test {
 protected:
  void SetUp() override { open_headless_screen(); }
};

// The smallest rectangle holding every pixel of colour; {W, H, -1, -1} when none.
struct box {
  // Both corners are part of the box, so its width is x2 - x1 + 1.
  int x1, y1, x2, y2;
};
box bounds_of(int colour) {
  // The box starts inside out, so the first pixel found sets all four sides: a lone pixel at (7,
  // 9) gives {7, 9, 7, 9}.
  box b{W, H, -1, -1};
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      if (plat::getpixel(x, y) == colour) {
        b.x1 = std::min(b.x1, x);
        b.y1 = std::min(b.y1, y);
        b.x2 = std::max(b.x2, x);
        b.y2 = std::max(b.y2, y);
      }
  return b;
}

// This leaves fill style 1 in colour 0 behind, so a test must set its fill again before it next
// fills anything. The drawing colour and the palette stay as they were.
void clear_screen() {
  plat::setfillstyle(1, 0);
  plat::bar(0, 0, W - 1, H - 1);
}

TEST_F(Screen, OpensBlackWithWhiteDrawingAndSolidWhiteFill) {
  // The colour, the fill and some pixels are changed first, so that what is seen after initgraph
  // comes from the opening and not from an earlier default.
  plat::setcolor(4);
  plat::setfillstyle(9, 4);
  plat::bar(0, 0, 9, 9);
  int driver = 9, mode = 2;
  plat::initgraph(&driver, &mode, "");
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 0), all);
  // Drawn without setting a colour or fill, so these two shapes show what the new screen starts
  // with.
  plat::bar(0, 0, 3, 3);
  plat::line(10, 0, 13, 0);
  EXPECT_TRUE(region_is(0, 0, 3, 3, 15));
  EXPECT_TRUE(region_is(10, 0, 13, 0, 15));
}

TEST_F(Screen, BarFillsBothEndsWhicheverWayRoundTheCornersCome) {
  const int corners[][4] = {{10, 20, 30, 40}, {30, 40, 10, 20}, {10, 40, 30, 20}, {30, 20, 10, 40}};
  for (const auto &c : corners) {
    clear_screen();
    plat::setfillstyle(1, 5);
    plat::bar(c[0], c[1], c[2], c[3]);
    EXPECT_TRUE(region_is(10, 20, 30, 40, 5)) << c[0] << "," << c[1] << " " << c[2] << "," << c[3];
    // The region check proves the bar is filled and this exact count proves nothing spilled: 10 to
    // 30 and 20 to 40 are 21 pixels each way.
    EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 5), 21 * 21);
  }
  clear_screen();
  plat::setfillstyle(1, 5);
  // Equal corners still make one pixel, because both ends are included.
  plat::bar(7, 9, 7, 9);
  EXPECT_EQ(plat::getpixel(7, 9), 5);
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 5), 1);
}

TEST_F(Screen, BarDrawsOnlyItsPartOnTheScreen) {
  // The cases with INT_MIN and INT_MAX span more than an int can hold, so a width worked out as
  // right - left before clipping would overflow.
  struct {
    int left, top, right, bottom;
    box shown;  // x2 < x1 when nothing shows
  } cases[] = {
      {-5, -5, 2, 3, {0, 0, 2, 3}},
      {630, 470, 700, 500, {630, 470, 639, 479}},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {0, 0, W - 1, H - 1}},
      {INT_MAX, 100, INT_MIN, 100, {0, 100, W - 1, 100}},
      {-10, -10, -1, -1, {0, 0, -1, -1}},
      {W, 0, W + 100, 10, {0, 0, -1, -1}},
      {0, H, 10, INT_MAX, {0, 0, -1, -1}},
      {INT_MIN, INT_MIN, INT_MIN + 5, INT_MIN + 5, {0, 0, -1, -1}},
  };
  for (const auto &c : cases) {
    clear_screen();
    plat::setfillstyle(1, 12);
    plat::bar(c.left, c.top, c.right, c.bottom);
    // An inside-out box counts as no pixels. For {630, 470, 639, 479} the area is 10 * 10 = 100.
    int area =
        c.shown.x2 < c.shown.x1 ? 0 : (c.shown.x2 - c.shown.x1 + 1) * (c.shown.y2 - c.shown.y1 + 1);
    SCOPED_TRACE(::testing::Message()
                 << "bar " << c.left << "," << c.top << " " << c.right << "," << c.bottom);
    EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 12), area);
    if (area > 0) {
      EXPECT_TRUE(region_is(c.shown.x1, c.shown.y1, c.shown.x2, c.shown.y2, 12));
    }
  }
}

TEST_F(Screen, InterleaveFillIsAnEightByEightPatternWithClearPixelsInColourZero) {
  // Grey goes underneath so that a pattern pixel drawn in colour 0 can be told from one the fill
  // left alone.
  plat::setfillstyle(1, 7);
  plat::bar(0, 0, 63, 63);
  plat::setfillstyle(9, 4);
  plat::bar(0, 0, 31, 31);
  // Nothing of the grey underneath survives: every pixel is the fill colour or 0.
  EXPECT_EQ(count_colour(0, 0, 31, 31, 4) + count_colour(0, 0, 31, 31, 0), 32 * 32);
  int set = count_colour(0, 0, 7, 7, 4);
  // The pattern must have both set and clear pixels, or the repeat checks below would also pass
  // for a plain fill.
  EXPECT_GT(set, 0);
  EXPECT_LT(set, 64);
  // Comparing 24 pixels with those 8 further on reaches column and row 31, the last of the 32 by
  // 32 bar.
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) {
      ASSERT_EQ(plat::getpixel(x, y), plat::getpixel(x + 8, y)) << x << "," << y;
      ASSERT_EQ(plat::getpixel(x, y), plat::getpixel(x, y + 8)) << x << "," << y;
    }
  // The pattern is fixed to the screen, not to the corner of the bar.
  std::string whole = snapshot();
  plat::setfillstyle(1, 7);
  plat::bar(0, 0, 31, 31);
  plat::setfillstyle(9, 4);
  // The corner (3, 5) is not on a multiple of 8, so a pattern that began at the bar's corner would
  // be shifted against the first picture.
  plat::bar(3, 5, 20, 29);
  for (int y = 5; y <= 29; y++)
    for (int x = 3; x <= 20; x++)
      ASSERT_EQ(plat::getpixel(x, y), whole[y * W + x]) << x << "," << y;
}

TEST_F(Screen, LineIncludesBothEndPointsInEitherDirection) {
  struct {
    // The expected count is the longer of the two distances plus one: from (10, 10) to (30, 13)
    // that is 20 + 1 = 21.
    int x1, y1, x2, y2, pixels;
  } cases[] = {
      {5, 7, 25, 7, 21},    {25, 7, 5, 7, 21},    {9, 3, 9, 40, 38},
      {9, 40, 9, 3, 38},    {0, 0, 5, 5, 6},      {5, 0, 0, 5, 6},
      {10, 10, 30, 13, 21}, {30, 40, 27, 10, 31}, {50, 50, 50, 50, 1},
  };
  for (const auto &c : cases) {
    clear_screen();
    plat::setcolor(9);
    plat::line(c.x1, c.y1, c.x2, c.y2);
    SCOPED_TRACE(::testing::Message()
                 << "line " << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
    EXPECT_EQ(plat::getpixel(c.x1, c.y1), 9);
    EXPECT_EQ(plat::getpixel(c.x2, c.y2), 9);
    EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 9), c.pixels);
    // One pixel a step along the longer axis, the nearest to the true line.
    int dx = c.x2 - c.x1, dy = c.y2 - c.y1;
    // All the cases lie within the first 60 rows and columns, so this square holds every pixel of
    // the line.
    for (int y = 0; y < 60; y++)
      for (int x = 0; x < 60; x++) {
        if (plat::getpixel(x, y) != 9) continue;
        // The distance is measured across the longer axis. On the line from (10, 10) to (30, 13),
        // column 17 has the true height 10 + 7 * 3 / 20 = 11.05, so row 11 passes and row 12 does
        // not. In this branch dx is 0 just for the single point, where the test avoids dividing by
        // zero.
        double off = std::abs(dx) >= std::abs(dy)
                         ? y - (c.y1 + (dx == 0 ? 0.0 : double(x - c.x1) * dy / dx))
                         : x - (c.x1 + double(y - c.y1) * dx / dy);
        EXPECT_LE(std::abs(off), 0.5) << x << "," << y;
      }
    box b = bounds_of(9);
    EXPECT_EQ(b.x1, std::min(c.x1, c.x2));
    EXPECT_EQ(b.x2, std::max(c.x1, c.x2));
    EXPECT_EQ(b.y1, std::min(c.y1, c.y2));
    EXPECT_EQ(b.y2, std::max(c.y1, c.y2));
  }
}

TEST_F(Screen, LineCutByTheEdgeKeepsThePixelsItHasOnTheScreen) {
  // The same slope, once inside the screen and once reaching far beyond it on
  // both sides: where they overlap they agree pixel for pixel.
  const int lines[][8] = {{10, 20, 610, 320, -590, -280, 1210, 620},
                          {100, 10, 160, 470, 40, -450, 220, 930},
                          {600, 15, 20, 300, 1180, -270, -560, 585}};
  for (const auto &l : lines) {
    clear_screen();
    plat::setcolor(14);
    plat::line(l[0], l[1], l[2], l[3]);
    std::string inside = snapshot();
    clear_screen();
    plat::line(l[4], l[5], l[6], l[7]);
    std::string across = snapshot();
    int xa = std::min(l[0], l[2]), xb = std::max(l[0], l[2]);
    int ya = std::min(l[1], l[3]), yb = std::max(l[1], l[3]);
    // The comparison stays inside the short line's box, since the long one rightly goes on beyond
    // it.
    for (int y = ya; y <= yb; y++)
      for (int x = xa; x <= xb; x++)
        ASSERT_EQ(across[y * W + x], inside[y * W + x]) << x << "," << y << " of " << l[0];
  }
}

TEST_F(Screen, LinesFarOffTheScreenDrawOnlyWhatCrossesIt) {
  plat::setcolor(3);
  // The distance between these ends does not fit in an int, so the line's arithmetic has to be
  // wider than its arguments.
  plat::line(INT_MIN, 100, INT_MAX, 100);
  EXPECT_TRUE(region_is(0, 100, W - 1, 100, 3));
  plat::line(200, INT_MAX, 200, INT_MIN);
  EXPECT_TRUE(region_is(200, 0, 200, H - 1, 3));
  // The two lines cross at (200, 100), which counts once: 640 + 480 - 1.
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 3), W + H - 1);

  clear_screen();
  plat::line(-1000000000, -1000000000, 1000000000, 1000000000);
  // The line runs through (0, 0) at 45 degrees, so it must meet the screen at (k, k) exactly and
  // leave it at the bottom row, after H pixels.
  for (int k = 0; k < H; k++) ASSERT_EQ(plat::getpixel(k, k), 3) << k;
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 3), H);

  clear_screen();
  // The line from (-10, 5) to (5, -10) is the subtle one: its bounding box overlaps the screen,
  // but x + y is -5 all along it, so it passes outside the corner.
  const int misses[][4] = {{-10, -10, -1, -50},
                           {W, 0, W + 60, H - 1},
                           {-10, 5, 5, -10},
                           {0, H, W - 1, H + 90},
                           {INT_MIN, INT_MIN, INT_MAX, INT_MIN},
                           {INT_MAX, INT_MAX, INT_MAX - 7, INT_MIN}};
  for (const auto &m : misses) plat::line(m[0], m[1], m[2], m[3]);
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 0), all);
}

TEST_F(Screen, RectangleOutlinesBothCornersAndLeavesTheInside) {
  plat::setfillstyle(1, 2);
  plat::bar(0, 0, 99, 99);
  plat::setcolor(13);
  // The corners come in reverse order here, lower right first.
  plat::rectangle(40, 30, 10, 20);
  EXPECT_TRUE(region_is(10, 20, 40, 20, 13));
  EXPECT_TRUE(region_is(10, 30, 40, 30, 13));
  EXPECT_TRUE(region_is(10, 20, 10, 30, 13));
  EXPECT_TRUE(region_is(40, 20, 40, 30, 13));
  EXPECT_TRUE(region_is(11, 21, 39, 29, 2));
  // The level sides take 31 pixels each with the corners; the upright ones add rows 21 to 29, 9
  // each, which makes 80.
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 13), 2 * 31 + 2 * 9);

  clear_screen();
  // All four sides are off the screen, so nothing may show; sides must be clipped away, not pulled
  // in to the edge.
  plat::rectangle(-5, -5, W + 4, H + 4);
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 0), all);
  plat::rectangle(-5, 3, 5, H + 4);
  EXPECT_TRUE(region_is(0, 3, 5, 3, 13));
  EXPECT_TRUE(region_is(5, 3, 5, H - 1, 13));
  // The left and bottom sides are off the screen. The top shows columns 0 to 5, which is 6 pixels,
  // and the right side adds rows 4 to 479, which is H - 4.
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 13), 6 + H - 4);
}

TEST_F(Screen, EllipseWithAZeroRadiusIsAStraightLine) {
  plat::setcolor(10);
  plat::ellipse(121, 255, 0, 360, 15, 0);
  EXPECT_TRUE(region_is(106, 255, 136, 255, 10));
  // A radius of 15 reaches 15 pixels each way from the centre, 2 * 15 + 1 = 31 in all.
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 10), 31);

  clear_screen();
  plat::ellipse(300, 200, 0, 360, 0, 6);
  EXPECT_TRUE(region_is(300, 194, 300, 206, 10));
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 10), 13);
}

TEST_F(Screen, EllipseReachesItsRadiiExactlyAndIsSymmetric) {
  const int radii[][2] = {{69, 3}, {65, 3}, {34, 4}, {75, 12}, {10, 40}, {1, 1}, {200, 150}};
  for (const auto &r : radii) {
    clear_screen();
    plat::setcolor(11);
    plat::ellipse(320, 240, 0, 360, r[0], r[1]);
    SCOPED_TRACE(::testing::Message() << "radii " << r[0] << "," << r[1]);
    box b = bounds_of(11);
    EXPECT_EQ(b.x1, 320 - r[0]);
    EXPECT_EQ(b.x2, 320 + r[0]);
    EXPECT_EQ(b.y1, 240 - r[1]);
    EXPECT_EQ(b.y2, 240 + r[1]);
    for (int p : {plat::getpixel(320 - r[0], 240), plat::getpixel(320 + r[0], 240),
                  plat::getpixel(320, 240 - r[1]), plat::getpixel(320, 240 + r[1])})
      EXPECT_EQ(p, 11);
    // Radii of 1 are left out, as so small an outline need not leave its centre clear.
    if (r[0] > 1 && r[1] > 1) {
      EXPECT_EQ(plat::getpixel(320, 240), 0);
    }
    // One quarter, axes included, is compared with its mirror images left and above; together
    // these tie all four quarters to each other.
    for (int dy = 0; dy <= r[1]; dy++)
      for (int dx = 0; dx <= r[0]; dx++) {
        int p = plat::getpixel(320 + dx, 240 + dy);
        ASSERT_EQ(plat::getpixel(320 - dx, 240 + dy), p) << dx << "," << dy;
        ASSERT_EQ(plat::getpixel(320 + dx, 240 - dy), p) << dx << "," << dy;
      }
  }
}

TEST_F(Screen, FillEllipseFillsThenOutlinesTheNozzle) {
  // The outline alone, for comparison.
  plat::setcolor(8);
  plat::ellipse(121, 165, 0, 360, 75, 12);
  std::string outline = snapshot();
  clear_screen();

  plat::setfillstyle(1, 5);
  // The outline colour is still 8 from above, since clear_screen changes just the fill.
  plat::fillellipse(121, 165, 75, 12);
  // bounds_of looks for one colour, but here the box must hold both the outline and the fill, so
  // any pixel that is not 0 counts.
  box b{W, H, -1, -1};
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      if (plat::getpixel(x, y) != 0) {
        b.x1 = std::min(b.x1, x);
        b.y1 = std::min(b.y1, y);
        b.x2 = std::max(b.x2, x);
        b.y2 = std::max(b.y2, y);
      }
  // The box is the centre plus and minus the radii: 121 - 75 = 46 and 121 + 75 = 196 across, 165 -
  // 12 = 153 and 165 + 12 = 177 down.
  EXPECT_EQ(b.x1, 46);
  EXPECT_EQ(b.x2, 196);
  EXPECT_EQ(b.y1, 153);
  EXPECT_EQ(b.y2, 177);
  std::string filled = snapshot();
  for (int i = 0; i < all; i++) {
    // The outline is exactly the ellipse's; everything inside it is the fill.
    ASSERT_EQ(filled[i] == 8, outline[i] == 8) << i % W << "," << i / W;
  }
  for (int y = 153; y <= 177; y++) {
    int left = 0, right = W - 1;
    while (plat::getpixel(left, y) == 0) left++;
    while (plat::getpixel(right, y) == 0) right--;
    // The first drawn pixel from either side must be outline: the fill may not stick out past it.
    EXPECT_EQ(plat::getpixel(left, y), 8) << "row " << y;
    EXPECT_EQ(plat::getpixel(right, y), 8) << "row " << y;
    for (int x = left; x <= right; x++) ASSERT_NE(plat::getpixel(x, y), 0) << x << "," << y;
  }
  // On the middle row the outline's ends are at 46 and 196; starting four pixels further in keeps
  // them out of the check.
  EXPECT_TRUE(region_is(50, 165, 192, 165, 5));
}

TEST_F(Screen, FillEllipseUsesTheInterleaveFill) {
  plat::setfillstyle(1, 7);
  plat::bar(0, 0, W - 1, H - 1);
  // The outline is drawn in the grey of the background, so colours 4 and 0 can come from the fill
  // alone.
  plat::setcolor(7);
  plat::setfillstyle(9, 4);
  plat::fillellipse(300, 200, 40, 20);
  int set = count_colour(280, 195, 320, 205, 4), clear = count_colour(280, 195, 320, 205, 0);
  EXPECT_GT(set, 0);
  EXPECT_GT(clear, 0);
  // The sampled block, 41 by 11, lies well inside the ellipse, so any grey left in it would make
  // the sum fall short.
  EXPECT_EQ(set + clear, 41 * 11);
}

TEST_F(Screen, EllipsesOffTheScreenOrWithWildRadiiStayOnTheScreen) {
  plat::setcolor(6);
  plat::setfillstyle(1, 6);
  // Entirely off the screen, near and far, and radii of every sign.
  const int gone[][4] = {{-100, 240, 50, 50},        {W + 50, 240, 49, 20},
                         {320, -31, 100, 30},        {320, H + 30, 100, 29},
                         {INT_MIN, INT_MIN, 10, 10}, {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                         {INT_MIN, 240, INT_MAX, 5}, {-100, 240, -50, -50}};
  for (const auto &g : gone) {
    plat::ellipse(g[0], g[1], 0, 360, g[2], g[3]);
    plat::fillellipse(g[0], g[1], g[2], g[3]);
  }
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 0), all);

  // A negative radius counts as its size.
  plat::ellipse(100, 100, 0, 360, 30, 10);
  std::string positive = snapshot();
  clear_screen();
  plat::ellipse(100, 100, 0, 360, -30, -10);
  // clear_screen left the drawing colour alone, so the two pictures can be compared byte for byte.
  EXPECT_EQ(snapshot(), positive);

  // Cut by the edge: what is left is the same as the whole ellipse's part.
  auto nozzle_at = [](int x, int y) {
    // The fill is set again on each call because clear_screen replaces it with colour 0.
    clear_screen();
    plat::setcolor(9);
    plat::setfillstyle(1, 6);
    plat::fillellipse(x, y, 100, 60);
  };
  nozzle_at(320, 240);
  std::string whole = snapshot();
  // These centres cut the shape at the left, right, top and bottom edges and at a corner. At (320,
  // 240) the shape, with radii 100 and 60, fits whole and serves as the model.
  for (const auto &c : {std::pair{20, 240}, std::pair{620, 240}, std::pair{320, 10},
                        std::pair{320, 470}, std::pair{5, 5}}) {
    nozzle_at(c.first, c.second);
    for (int dy = -60; dy <= 60; dy++)
      for (int dx = -100; dx <= 100; dx++) {
        int x = c.first + dx, y = c.second + dy;
        if (x < 0 || x >= W || y < 0 || y >= H) continue;
        // The same offset from the centre is looked up in the whole shape. With the centre at (20,
        // 240), column 0 has dx -20 and is compared with column 300.
        ASSERT_EQ(plat::getpixel(x, y), whole[(240 + dy) * W + 320 + dx]) << x << "," << y;
      }
  }

  // Radii far larger than the screen: an ellipse round the middle misses it
  // entirely, a filled one covers all of it.
  clear_screen();
  plat::ellipse(320, 240, 0, 360, 1000000000, 1000000000);
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 0), all);
  plat::setfillstyle(1, 6);
  // The size of INT_MIN is one more than INT_MAX, so it cannot be held in an int; taking its
  // absolute value as one would overflow.
  plat::fillellipse(320, 240, INT_MAX, INT_MIN);
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 6), all);
  // Seen from close to its top, a vast circle is a flat line.
  clear_screen();
  // The centre is one radius below row 100, so the top touches that row. At the screen's side, 320
  // columns away, the curve has dropped 320 * 320 / (2 * 100000000), about 0.0005 of a pixel. The
  // colour is 9, last set by nozzle_at.
  plat::ellipse(320, 100000000 + 100, 0, 360, 100000000, 100000000);
  EXPECT_TRUE(region_is(0, 100, W - 1, 100, 9));
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 9), W);
}

TEST_F(Screen, FloodFillStopsAtTheBorderColourAndTheScreenEdge) {
  plat::setcolor(2);
  plat::rectangle(10, 10, 50, 40);
  plat::setcolor(4);
  plat::line(20, 20, 30, 20);  // another colour is filled over
  plat::setfillstyle(1, 5);
  plat::floodfill(25, 25, 2);
  EXPECT_TRUE(region_is(11, 11, 49, 39, 5));
  // The border must survive the fill: two rows of 41 pixels and two sides of 29 between them.
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 2), 2 * 41 + 2 * 29);
  // Nothing leaked out: the pixels no longer 0 are exactly the 41 by 31 of the box with its
  // border.
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 0), all - 41 * 31);

  // From outside it fills everything else, right up to the screen's edges,
  // and a closed diagonal border holds.
  plat::setcolor(2);
  // The four lines form a diamond whose border pixels touch by their corners. A fill that stepped
  // diagonally would slip between them, so it may spread just sideways, up and down.
  plat::line(300, 100, 400, 200);
  plat::line(400, 200, 300, 300);
  plat::line(300, 300, 200, 200);
  plat::line(200, 200, 300, 100);
  plat::setfillstyle(1, 9);
  plat::floodfill(1, 1, 2);
  // Every 0 left on the screen must be in the square around the diamond; a gap in the outer fill
  // would add to the first count alone.
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 0), count_colour(201, 101, 399, 299, 0));
  // This rules out a leak into the diamond, which would make both counts 0 and so still equal.
  EXPECT_EQ(plat::getpixel(300, 200), 0);
  EXPECT_EQ(plat::getpixel(0, 0), 9);
  EXPECT_EQ(plat::getpixel(W - 1, H - 1), 9);
  EXPECT_TRUE(region_is(11, 11, 49, 39, 5));
}

TEST_F(Screen, FloodFillUsesTheFillStyleAndIgnoresSeedsItCannotFill) {
  plat::setcolor(2);
  plat::rectangle(0, 0, 31, 31);
  std::string before = snapshot();
  plat::setfillstyle(1, 6);
  // A seed on the border or off the screen is ignored, so the picture must come out unchanged,
  // border included.
  plat::floodfill(0, 0, 2);  // on the border
  plat::floodfill(-1, 5, 2);
  plat::floodfill(5, INT_MAX, 2);
  EXPECT_EQ(snapshot(), before);

  // The pattern's clear pixels are written as 0, the colour already there, so the fill cannot tell
  // by a change of colour where it has been.
  plat::setfillstyle(9, 6);
  plat::floodfill(10, 10, 2);
  int set = count_colour(1, 1, 30, 30, 6), clear = count_colour(1, 1, 30, 30, 0);
  EXPECT_GT(set, 0);
  EXPECT_GT(clear, 0);
  EXPECT_EQ(set + clear, 30 * 30);
  // The border's right side is column 31, so any pixel changed from column 32 on would be a leak.
  EXPECT_EQ(count_colour(32, 0, W - 1, H - 1, 0), (W - 32) * H);
}

TEST_F(Screen, TextSetsGlyphPixelsOnlyEightApart) {
  plat::setfillstyle(1, 3);
  plat::bar(0, 0, 199, 49);
  plat::setcolor(14);
  plat::outtextxy(100, 20, " ");
  // A space has no set pixels, and the cell's clear ones leave the ground as it is, unlike the
  // clear pixels of a fill pattern.
  EXPECT_TRUE(region_is(0, 0, 199, 49, 3));
  // Code page 437's full block covers its whole cell.
  plat::outtextxy(100, 20, "\xDB");
  EXPECT_TRUE(region_is(100, 20, 107, 27, 14));
  EXPECT_EQ(count_colour(0, 0, 199, 49, 14), 64);

  plat::bar(0, 0, 199, 49);
  plat::outtextxy(10, 10, "AB");
  std::string pair = snapshot();
  // The fill is still style 1 in colour 3, so this wipes the letters and restores the same ground
  // for the second way of drawing them.
  plat::bar(0, 0, 199, 49);
  plat::outtextxy(10, 10, "A");
  // Each character moves the next one 8 columns on, so the second letter of a text at 10 belongs
  // at 18.
  plat::outtextxy(18, 10, "B");
  EXPECT_EQ(snapshot(), pair);
  EXPECT_EQ(count_colour(0, 0, 199, 49, 14) + count_colour(0, 0, 199, 49, 3), 200 * 50);

  EXPECT_EQ(plat::textwidth(""), 0);
  EXPECT_EQ(plat::textwidth("Return"), 48);
  // The literal is split because a hex escape takes in every hex digit after it: unsplit, the 1
  // would join the \x9C. The two characters are 8 wide each, 16 in all.
  EXPECT_EQ(plat::textwidth("\x9C"
                            "1"),
            16);
  EXPECT_EQ(plat::textheight("Return"), 8);
}

TEST_F(Screen, TextIsClippedAtEveryEdge) {
  plat::setcolor(14);
  plat::outtextxy(-4, -4, "\xDB");
  plat::outtextxy(636, 476, "\xDB");
  EXPECT_TRUE(region_is(0, 0, 3, 3, 14));
  EXPECT_TRUE(region_is(636, 476, 639, 479, 14));
  // Each block keeps a quarter of its cell, 4 by 4 pixels, so the two make 32.
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 14), 32);

  clear_screen();
  // The 110 blocks are 880 pixels wide, so from -800 they end at column 79. The first 100 are
  // wholly off the left, and skipping them must not stop the text.
  std::string blocks(110, '\xDB');
  plat::outtextxy(-800, 200, blocks.c_str());  // ends at column 79
  EXPECT_TRUE(region_is(0, 200, 79, 207, 14));
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 14), 80 * 8);

  clear_screen();
  // At -8 the cell ends at column -1, just off the screen. At INT_MAX - 3 the cell's right side is
  // past what an int holds, so x + 7 must not wrap to the left.
  const int gone[][2] = {{-8, 0},          {W, 0},       {0, -8},           {0, H},
                         {INT_MAX - 3, 0}, {0, INT_MIN}, {INT_MIN, INT_MAX}};
  for (const auto &g : gone) plat::outtextxy(g[0], g[1], "\xDB");
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 0), all);
}

TEST_F(Screen, PixelsOffTheScreenReadAsZero) {
  // With the whole screen in 15, a 0 read back must come from the range check and not from a black
  // pixel.
  plat::setfillstyle(1, 15);
  plat::bar(0, 0, W - 1, H - 1);
  for (const auto &p : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{W, 0}, std::pair{0, H},
                        std::pair{INT_MIN, INT_MAX}})
    EXPECT_EQ(plat::getpixel(p.first, p.second), 0);
  EXPECT_EQ(plat::screen_indices()[(H - 1) * W + W - 1], 15);
}

// ---------------------------------------------------------------------------
// The palette

struct rgb8 {
  int r, g, b;
};

// This gives what the screen shows for a colour index, after the palette, in 8 bits per part.
rgb8 shown(int index) {
  uint8_t c[3];
  plat::index_rgb(index, c);
  return {c[0], c[1], c[2]};
}

TEST_F(Screen, PaletteStartsAsVgaShowsIt) {
  plat::palettetype pal;
  plat::getpalette(&pal);
  EXPECT_EQ(pal.size, 16);
  // A colour index goes first to a hardware number and then to that number's levels. Most of the
  // first eight match, but index 6 goes to 20, and 8 to 15 go to 56 to 63.
  const int8_t colors[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int i = 0; i < 16; i++) EXPECT_EQ(pal.colors[i], colors[i]) << "index " << i;

  const rgb8 standard[16] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                             {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                             {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                             {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
  for (int i = 0; i < 16; i++) {
    rgb8 c = shown(i);
    EXPECT_EQ(c.r, standard[i].r) << "index " << i;
    EXPECT_EQ(c.g, standard[i].g) << "index " << i;
    EXPECT_EQ(c.b, standard[i].b) << "index " << i;
  }
}

TEST_F(Screen, SettingAHardwareColourRecoloursWhatIsAlreadyDrawn) {
  plat::setfillstyle(1, 6);
  plat::bar(0, 0, 9, 9);
  plat::setfillstyle(1, 5);
  plat::bar(10, 0, 19, 9);
  plat::setrgbpalette(20, 63, 0, 21);  // hardware 20 shows index 6
  // This catches a palette set by colour index instead of hardware number: index 6 would then show
  // 1, 2, 3 in place of what hardware 20 was given.
  plat::setrgbpalette(6, 1, 2, 3);     // hardware 6 shows no index
  plat::setrgbpalette(5, 12, 45, 2);   // hardware 5 shows index 5

  std::vector<uint8_t> picture(static_cast<size_t>(all) * 3);
  plat::screen_rgb(picture.data());
  auto at = [&](int x, int y) {
    // The picture is three bytes a pixel, red first, row after row; the size_t keeps the offset
    // arithmetic in the vector's own index type.
    const uint8_t *p = &picture[(static_cast<size_t>(y) * W + x) * 3];
    return rgb8{p[0], p[1], p[2]};
  };
  for (const auto &c : {at(0, 0), at(9, 9), shown(6)}) {
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 85);
  }
  for (const auto &c : {at(10, 0), at(19, 9), shown(5)}) {
    // Levels 0 to 63 are scaled to 0 to 255 and rounded: 12 * 255 / 63 is 48.57, which gives 49,
    // while 45 gives 182.14 and so 182.
    EXPECT_EQ(c.r, 49);
    EXPECT_EQ(c.g, 182);
    EXPECT_EQ(c.b, 8);
  }
  rgb8 untouched = at(20, 0);
  EXPECT_EQ(untouched.r + untouched.g + untouched.b, 0);
  // getpalette still names the same hardware colours.
  plat::palettetype pal;
  plat::getpalette(&pal);
  // The call changed the levels behind hardware 20, not which hardware number index 6 uses.
  EXPECT_EQ(pal.colors[6], 20);
  EXPECT_EQ(pal.colors[5], 5);

  // Hardware numbers outside the table change nothing; a new screen starts over.
  plat::setrgbpalette(64, 63, 63, 63);
  plat::setrgbpalette(-1, 63, 63, 63);
  EXPECT_EQ(shown(0).r + shown(0).g + shown(0).b, 0);
  int driver = 9, mode = 2;
  plat::initgraph(&driver, &mode, "");
  // Index 6 is back to its first colour, so opening a screen resets the levels and not just the
  // pixels.
  EXPECT_EQ(shown(6).r, 170);
  EXPECT_EQ(shown(6).g, 85);
  EXPECT_EQ(shown(5).g, 0);
}

TEST_F(Screen, LevelsZeroToSixtyThreeBecomeEightBitsRounded) {
  const int levels[][2] = {{0, 0},    {1, 4},    {2, 8},    {21, 85},  {31, 125},
                           {32, 130}, {42, 170}, {45, 182}, {62, 251}, {63, 255}};
  for (const auto &l : levels) {
    // Hardware 63 shows index 15. Red takes the level and blue its complement, so each row tests
    // two levels.
    plat::setrgbpalette(63, l[0], 0, 63 - l[0]);
    rgb8 c = shown(15);
    EXPECT_EQ(c.r, l[1]) << "level " << l[0];
    EXPECT_EQ(c.g, 0);
    // Level times 255 / 63 never falls on a half, so a level and its complement round to a sum of
    // 255: 31 gives 125 and 32 gives 130.
    EXPECT_EQ(c.b, 255 - l[1]) << "level " << 63 - l[0];
  }
}

// A plain TEST is used because this one opens its own screen, with the trace file's path.
TEST(ScreenTrace, EachPaletteChangeIsTraced) {
  std::string path = fresh_path("palette_trace.txt");
  open_headless_screen(path.c_str());
  plat::setrgbpalette(2, 0, 30, 0);
  // The delay moves the time at the start of the trace lines: the first change is stamped 0, the
  // second 250.
  plat::delay(250);
  plat::setrgbpalette(59, 63, 63, 0);
  // The trace is read back after finish, once the run is over. Each line holds the time, the word
  // palette, the hardware number and the three levels as given, 0 to 63 and not scaled to 8 bits.
  plat::finish();
  EXPECT_EQ(read_file(path), "0 palette 2 0 30 0\n250 palette 59 63 63 0\n");
}

}  // namespace
