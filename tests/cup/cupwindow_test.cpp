// The empty cup window, painted over anything left in it, and the cup
// outline with rims that open up away from eye level.
#include "cup/cupwindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/screen.h"

using namespace testsupport;

namespace {

TEST(CupWindow, FramePanelRecessLinesAndNozzle) {
  open_background_screen();
  drawcupwindow();

  // The frame band, three pixels wide, and nothing outside the outer edge.
  EXPECT_TRUE(region_is(24, 148, 218, 150, 0));
  EXPECT_TRUE(region_is(24, 400, 218, 402, 0));
  EXPECT_TRUE(region_is(24, 148, 26, 402, 0));
  EXPECT_TRUE(region_is(216, 148, 218, 402, 0));
  EXPECT_TRUE(region_is(23, 147, 219, 147, 1));
  EXPECT_TRUE(region_is(23, 403, 219, 403, 1));
  EXPECT_TRUE(region_is(23, 147, 23, 403, 1));
  EXPECT_TRUE(region_is(219, 147, 219, 403, 1));

  // The recess, its corners taken by the perspective lines.
  EXPECT_TRUE(region_is(47, 180, 195, 380, 8));
  EXPECT_TRUE(region_is(46, 181, 46, 379, 8));
  EXPECT_TRUE(region_is(196, 181, 196, 379, 8));
  for (int x : {46, 196})
    for (int y : {180, 380}) EXPECT_EQ(plat::getpixel(x, y), 0) << x << ", " << y;

  // The panel around it, with the four lines in colour 0 running corner to corner.
  EXPECT_TRUE(region_is(27, 181, 45, 379, 7));
  EXPECT_TRUE(region_is(197, 181, 215, 379, 7));
  EXPECT_TRUE(region_is(47, 381, 195, 399, 7));
  struct spot {
    int x, y;
  };
  const spot lines[] = {{36, 165}, {206, 165}, {36, 390}, {206, 390}};
  for (const spot &s : lines) EXPECT_EQ(plat::getpixel(s.x, s.y), 0) << s.x << ", " << s.y;
  const spot bevel[] = {{40, 160}, {202, 160}, {40, 395}, {202, 395}, {30, 300}, {212, 300}};
  for (const spot &s : bevel) EXPECT_EQ(plat::getpixel(s.x, s.y), 7) << s.x << ", " << s.y;

  // The nozzle: black and exactly as wide as the recess, inside the top bevel.
  EXPECT_TRUE(region_is(46, 165, 196, 165, 0));
  EXPECT_TRUE(region_is(121, 153, 121, 177, 0));
  EXPECT_EQ(plat::getpixel(45, 165), 7);
  EXPECT_EQ(plat::getpixel(197, 165), 7);
  EXPECT_TRUE(region_is(100, 151, 140, 152, 7));
  EXPECT_TRUE(region_is(100, 178, 140, 179, 7));
}

TEST(CupWindow, RepaintingLeavesNothingOfWhatWasInsideAndEndsInColourZero) {
  open_background_screen();
  drawcupwindow();
  std::string once = snapshot();
  drawcupwindow();
  EXPECT_EQ(snapshot(), once);

  // A cup, drink, sugar and repaired rows: anything at all inside the outer edge.
  plat::setfillstyle(9, 11);
  plat::bar(24, 148, 218, 402);
  plat::setcolor(15);
  plat::line(24, 148, 218, 402);
  const int16_t cup[8] = {86, 380, 156, 380, 190, 250, 52, 250};
  drawcup(1, cup);
  plat::setfillstyle(1, 13);
  plat::bar(100, 160, 140, 170);
  drawcupwindow();
  EXPECT_EQ(snapshot(), once);

  // The window leaves drawing colour 0 and solid fill in colour 0.
  plat::line(300, 10, 310, 10);
  plat::bar(300, 20, 310, 30);
  EXPECT_TRUE(region_is(300, 10, 310, 10, 0));
  EXPECT_TRUE(region_is(300, 20, 310, 30, 0));
}

// The rows of column 121 that hold outline pixels (colour 15), in order.
std::vector<int> column_121(int from, int to) {
  std::vector<int> rows;
  for (int y = from; y <= to; y++)
    if (plat::getpixel(121, y) == 15) rows.push_back(y);
  return rows;
}

// A cup with its bottom corners at columns 86 and 156 on bottom and its top
// corners at 52 and 190 on top, drawn in colour 15 on a black screen; the
// sides never cross column 121.
void draw_cup(int16_t top, int16_t bottomrow, int16_t topleft, int16_t topright) {
  open_headless_screen();
  plat::setcolor(15);
  const int16_t coords[8] = {86, bottomrow, 156, bottomrow, 190, topright, 52, topleft};
  drawcup(top, coords);
}

TEST(CupOutline, BottomRimOpensByTheRowsFromEyeLevelOverTwentyOne) {
  struct rim {
    int16_t row, depth;
  };
  const rim rims[] = {{165, 5}, {173, 5}, {270, 0}, {280, 0}, {290, 0},
                      {310, 0}, {311, 1}, {389, 4}, {458, 8}};
  for (const rim &r : rims) {
    draw_cup(0, r.row, 100, 100);
    std::vector<int> want = {r.row - r.depth, r.row + r.depth};
    if (r.depth == 0) want = {r.row};
    EXPECT_EQ(column_121(0, 479), want) << "bottom row " << r.row;
  }
}

TEST(CupOutline, TopRimDepthFromTheTopRightRowCentredOnTheTopLeftRow) {
  struct rim {
    int16_t left, right, depth;
  };
  const rim rims[] = {{164, 164, 11}, {252, 252, 3},  {280, 280, 0},
                      {300, 300, 0},  {200, 164, 11},  // the depth of 164, on row 200
                      {164, 200, 8}};
  for (const rim &r : rims) {
    draw_cup(1, 458, r.left, r.right);  // the bottom rim: rows 450 and 466
    std::vector<int> want = {r.left - r.depth, r.left + r.depth};
    if (r.depth == 0) want = {r.left};
    EXPECT_EQ(column_121(0, 440), want) << "top rows " << r.left << ", " << r.right;
  }
}

TEST(CupOutline, FlatRimsAreLinesAndNoTopRimWithoutTheFlag) {
  // The steep sides add only their own end pixels to the rim's row.
  draw_cup(0, 290, 100, 100);
  EXPECT_TRUE(region_is(86, 290, 156, 290, 15));
  EXPECT_EQ(count_colour(0, 290, 639, 290, 15), 71);
  draw_cup(1, 458, 285, 285);
  EXPECT_TRUE(region_is(52, 285, 190, 285, 15));
  EXPECT_EQ(count_colour(0, 285, 639, 285, 15), 139);

  // Without the flag: the two sides and the bottom rim, corner to corner.
  draw_cup(0, 350, 200, 200);
  EXPECT_EQ(column_121(0, 479), (std::vector<int>{348, 352}));
  for (int x : {52, 86, 156, 190}) EXPECT_GT(count_colour(x, 200, x, 350, 15), 0) << x;
  EXPECT_EQ(plat::getpixel(52, 200), 15);
  EXPECT_EQ(plat::getpixel(190, 200), 15);
  EXPECT_EQ(count_colour(0, 0, 639, 199, 15), 0);
  EXPECT_EQ(count_colour(0, 201, 639, 345, 15), 2 * 145);  // one pixel per side and row
  draw_cup(1, 350, 200, 200);
  EXPECT_EQ(column_121(0, 479), (std::vector<int>{192, 208, 348, 352}));
}

TEST(CupOutline, DrawsInTheCallersColourAndChangesNoDrawingState) {
  open_headless_screen();
  plat::setcolor(13);
  plat::setfillstyle(1, 5);
  const int16_t coords[8] = {86, 350, 156, 350, 190, 200, 52, 200};
  drawcup(1, coords);
  EXPECT_EQ(plat::getpixel(86, 350), 13);
  EXPECT_EQ(plat::getpixel(121, 192), 13);
  plat::line(300, 10, 310, 10);
  plat::bar(300, 20, 310, 30);
  EXPECT_TRUE(region_is(300, 10, 310, 10, 13));
  EXPECT_TRUE(region_is(300, 20, 310, 30, 5));
}

}  // namespace
