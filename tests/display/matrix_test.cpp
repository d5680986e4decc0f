// Clearing the dot-matrix display and drawing single columns of dots.
#include "display/matrix.h"

#include <gtest/gtest.h>

#include "display/probe.h"
#include "platform/platform.h"
#include "support/screen.h"

using namespace testsupport;

namespace {

// Each test starts on a new screen that is all colour 0, so any pixel of another colour was drawn
// by the test itself.
class Matrix : public ::testing::Test {
 protected:
  void SetUp() override { open_headless_screen(); }
};

TEST_F(Matrix, GridClearsExactlyTheDisplayRectangle) {
  drawmatrixgrid();
  EXPECT_TRUE(region_is(104, 90, 624, 118, 7));
  EXPECT_EQ(count_colour(0, 0, 639, 479, 0), 640 * 480 - 521 * 29);
}

// Bitmap 0x41 has bits 0 and 6 set, lighting rows 1 and 7. Unlit dots are painted too, in colour
// 7.
TEST_F(Matrix, ColumnDrawsThreeByThreeDotsOnTheFourPixelPitch) {
  drawmatrixcolumn(1, 0x41);
  EXPECT_TRUE(region_is(105, 91, 107, 93, 8));
  EXPECT_TRUE(region_is(105, 115, 107, 117, 8));
  for (int r = 2; r <= 6; r++)
    EXPECT_TRUE(region_is(105, probe::dot_y(r), 107, probe::dot_y(r) + 2, 7)) << "row " << r;
  // Only the 21 dots' pixels were touched; the spaces between them were not.
  EXPECT_EQ(count_colour(0, 0, 639, 479, 0), 640 * 480 - 7 * 9);
  // Column 2 starts at x = 109 and row 2 at y = 95, so these two pixels lie in the one-pixel gaps.
  EXPECT_EQ(plat::getpixel(108, 91), 0);
  EXPECT_EQ(plat::getpixel(105, 94), 0);
}

// Every case redraws column 60 without clearing, which works because unlit dots overwrite lit
// ones. For 0x1C1 the bits above 6 are dropped, leaving 0x41: two dots of nine pixels.
TEST_F(Matrix, ColumnShowsBitsZeroToSixOnly) {
  struct {
    uint16_t bitmap;
    uint16_t shown;
  } cases[] = {{0x00, 0x00}, {0x01, 0x01}, {0x40, 0x40},   {0x55, 0x55}, {0x7F, 0x7F},
               {0x80, 0x00}, {0xFF, 0x7F}, {0xFF80, 0x00}, {0x1C1, 0x41}};
  drawmatrixgrid();
  for (auto c : cases) {
    drawmatrixcolumn(60, c.bitmap);
    EXPECT_EQ(probe::column(60), c.shown) << "bitmap 0x" << std::hex << c.bitmap;
    EXPECT_EQ(count_colour(probe::dot_x(60), 91, probe::dot_x(60) + 2, 117, 8),
              9 * __builtin_popcount(c.shown));
  }
}

// Column 130 starts at 105 + 4 * 129 = 621 and ends at 623, one pixel inside the edge at 624.
TEST_F(Matrix, LastColumnIsTheLastInsideTheRectangle) {
  drawmatrixcolumn(130, 0x7F);
  EXPECT_TRUE(region_is(621, 91, 623, 93, 8));
  EXPECT_TRUE(region_is(621, 115, 623, 117, 8));
  EXPECT_EQ(count_colour(0, 0, 639, 479, 8), 7 * 9);
}

TEST_F(Matrix, ColumnsOutsideTheDisplayDrawNothing) {
  std::string before = snapshot();
  for (int16_t p : {0, -1, 131, 132, 200, 32767, -32768}) drawmatrixcolumn(p, 0x7F);
  EXPECT_EQ(snapshot(), before);
}

// The fill style stays changed after the call, so a bar drawn without setting one takes the colour
// of row 7: lit with 0x40, unlit with 0x3F.
TEST_F(Matrix, ColumnLeavesSolidFillInTheBottomDotsColour) {
  drawmatrixcolumn(5, 0x40);
  plat::bar(0, 0, 3, 3);
  EXPECT_TRUE(region_is(0, 0, 3, 3, 8));
  drawmatrixcolumn(5, 0x3F);
  plat::bar(0, 0, 3, 3);
  EXPECT_TRUE(region_is(0, 0, 3, 3, 7));
}

}  // namespace
