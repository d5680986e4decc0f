// What the drawing notes as changed, for a backend that shows only that:
// every pixel a drawing operation changes lies in the columns it noted for
// its row, at the screen's edges and beyond them too; a new palette or a new
// screen shows every pixel anew.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "support/screen.h"

namespace {

constexpr int W = plat::screen_width;
constexpr int H = plat::screen_height;

// A busy picture in colours 1 to 5 only, so that whatever an operation draws
// in colours 0, 13 or 14 changes every pixel it touches.
void busy_picture() {
  // Opening a new screen here puts each drawing on the same picture with the same settings,
  // whatever the one before it left behind.
  testsupport::open_headless_screen();
  for (int y = 0; y < H; y += 3) {
    for (int x = 0; x < W; x += 7) {
      // The blocks, 7 wide and 3 high, cover the whole screen; the last column starts at 637 and
      // is cut at the edge. Blocks side by side differ: at x 14, y 9 the sum is 2 + 3, so the
      // colour is 1, and the next block to the right gets 2.
      plat::setfillstyle(1, 1 + (x / 7 + y / 3) % 5);
      plat::bar(x, y, x + 6, y + 2);
    }
  }
  // A border of colour 5 for the flood fills: a box and a ring.
  plat::setcolor(5);
  plat::rectangle(100, 100, 220, 180);
  plat::ellipse(400, 300, 0, 360, 60, 40);
  plat::setcolor(4);
  plat::setfillstyle(1, 4);
  plat::bar(390, 295, 410, 305);
  // These settings stay in force for the drawing under test. An entry that sets its own fill style
  // affects no later entry, since the next picture sets it again.
  plat::setcolor(14);
  plat::setfillstyle(9, 13);
}

std::vector<uint8_t> pixels() {
  // A copy is needed, as the next drawing changes the screen. Pixel (x, y) is at y * W + x, one
  // byte each.
  const uint8_t *p = plat::screen_indices();
  return {p, p + W * H};
}

struct drawing {
  const char *what;
  std::function<void()> draw;
};

// The entries cover corners given in reverse, ends beyond the edges, and an arc from 300 to 60
// degrees, whose sweep passes through 0.
const drawing drawings[] = {
    {"a bar", [] { plat::bar(10, 20, 30, 40); }},
    {"a bar given by its other corners", [] { plat::bar(300, 200, 250, 150); }},
    {"a bar across the edges", [] { plat::bar(-50, -50, 700, 10); }},
    {"a solid bar",
     [] {
       plat::setfillstyle(1, 13);
       plat::bar(600, 400, 700, 500);
     }},
    {"a bar in fill style 0",
     [] {
       plat::setfillstyle(0, 13);
       plat::bar(5, 470, 40, 479);
     }},
    {"a level line", [] { plat::line(630, 5, 3, 5); }},
    {"an upright line", [] { plat::line(8, 470, 8, 2); }},
    {"a shallow line", [] { plat::line(0, 0, 639, 37); }},
    {"a steep line", [] { plat::line(320, 479, 301, 0); }},
    {"a line from far off the screen", [] { plat::line(-100000, 200, 100000, 300); }},
    {"a rectangle", [] { plat::rectangle(50, 60, 590, 420); }},
    {"a rectangle over the edges", [] { plat::rectangle(-5, -5, 644, 300); }},
    {"an ellipse", [] { plat::ellipse(320, 240, 0, 360, 100, 50); }},
    {"an arc", [] { plat::ellipse(320, 240, 45, 200, 80, 120); }},
    {"an arc through the start angle", [] { plat::ellipse(200, 100, 300, 60, 30, 20); }},
    {"an ellipse cut by the corner", [] { plat::ellipse(2, 3, 0, 360, 40, 30); }},
    {"an ellipse with a zero radius", [] { plat::ellipse(500, 100, 0, 360, 0, 25); }},
    {"a filled ellipse", [] { plat::fillellipse(150, 350, 40, 25); }},
    {"a filled ellipse over the edge", [] { plat::fillellipse(630, 475, 30, 30); }},
    {"a huge filled ellipse", [] { plat::fillellipse(320, 240, 100000, 70000); }},
    {"a flood fill in a box", [] { plat::floodfill(150, 150, 5); }},
    {"a flood fill in a ring round a block", [] { plat::floodfill(350, 300, 5); }},
    {"a flood fill of most of the screen", [] { plat::floodfill(0, 0, 5); }},
    {"text", [] { plat::outtextxy(200, 50, "Ready To Vend"); }},
    {"text of full blocks, every column of them", [] { plat::outtextxy(77, 91, "\xDB\xDB"); }},
    {"text off the left and top", [] { plat::outtextxy(-20, -4, "QUAFF"); }},
    {"text off the right and bottom", [] { plat::outtextxy(610, 476, "omat"); }},
};

TEST(ChangedRows, EveryChangedPixelLiesInTheColumnsNotedForItsRow) {
  for (const drawing &d : drawings) {
    busy_picture();
    plat::detail::note_changed_rows();
    // The picture has just opened a new screen, which counts as a change of everything. Forgetting
    // that leaves the notes with what d.draw() does and nothing else.
    plat::detail::forget_changed_rows();
    std::vector<uint8_t> before = pixels();
    d.draw();
    std::vector<uint8_t> after = pixels();
    plat::detail::screen_changes c = plat::detail::changed_rows();
    ASSERT_NE(c.left, nullptr) << d.what << ": noted as a whole new screen";
    int changed = 0, outside = 0;
    for (int y = 0; y < H; y++) {
      for (int x = 0; x < W; x++) {
        // The check goes one way: a noted pixel that kept its colour is no failure, so the notes
        // may be wider than the change.
        if (before[y * W + x] == after[y * W + x]) continue;
        changed++;
        // The row is tested first, so left[y] and right[y] are read just for rows from top to
        // bottom. Both ends of each range belong to it.
        bool noted = y >= c.top && y <= c.bottom && x >= c.left[y] && x <= c.right[y];
        // The first stray pixel of a drawing is reported by itself and the rest are counted, so a
        // missed row of 640 gives one message and a total.
        if (!noted && outside++ == 0)
          ADD_FAILURE() << d.what << ": (" << x << ", " << y << ") changed but was not noted";
      }
    }
    // Without this, a drawing that changed nothing would pass the test unproved.
    EXPECT_GT(changed, 0) << d.what << ": drew nothing on the picture";
    EXPECT_EQ(outside, 0) << d.what << ": of " << changed << " changed pixels";
    plat::detail::forget_changed_rows();
  }
}

TEST(ChangedRows, NothingDrawnNotesNothing) {
  busy_picture();
  plat::detail::note_changed_rows();
  plat::detail::forget_changed_rows();
  // Each of these four lies wholly off the screen; the text starts at row 480, the first one below
  // it.
  plat::bar(10, 700, 20, 800);
  plat::line(-10, -10, -50, -90);
  plat::outtextxy(10, 480, "below");
  plat::fillellipse(-500, 100, 20, 20);
  plat::detail::screen_changes c = plat::detail::changed_rows();
  // Top greater than bottom is the empty range, so a loop from top to bottom does no work.
  EXPECT_GT(c.top, c.bottom);
}

TEST(ChangedRows, ANewPaletteOrANewScreenShowsEveryPixelAnew) {
  for (bool palette : {true, false}) {
    busy_picture();
    plat::detail::note_changed_rows();
    plat::detail::forget_changed_rows();
    if (palette) {
      // Hardware colour 20 shows index 6, which the picture does not use, yet the whole screen
      // must still count as changed.
      plat::setrgbpalette(20, 63, 0, 0);
    } else {
      int driver = 9, mode = 2;
      plat::initgraph(&driver, &mode, "");
    }
    plat::detail::screen_changes c = plat::detail::changed_rows();
    // A null left stands for whole rows, so a caller must test it before reading left[y]; top and
    // bottom still span the screen.
    EXPECT_EQ(c.left, nullptr) << (palette ? "palette" : "new screen");
    EXPECT_EQ(c.top, 0);
    EXPECT_EQ(c.bottom, H - 1);
    plat::detail::forget_changed_rows();
  }
}

}  // namespace
