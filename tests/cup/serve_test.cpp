// Serving a drink in the empty cup window: the drink colour, the sugar
// portions, the pouring tone, the pauses and the pictures on the way.
#include "cup/serve.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cup/cupwindow.h"
#include "platform/platform.h"
#include "platform/testhooks.h"
#include "support/screen.h"

using namespace testsupport;

namespace {

// One drink served in a freshly painted window, with what it left behind.
struct serving {
  std::vector<trace_line> trace;  // stamped from the start of the serving
  std::string picture;
  int64_t ms = 0;  // virtual time the serving took
};

serving serve(int16_t drink, int16_t snd) {
  std::string path = fresh_path("serve.trace");
  open_headless_screen(path.c_str());
  drawcupwindow();
  serving s;
  int64_t start = virtual_ms();
  servedrink(drink, snd);
  s.ms = virtual_ms() - start;
  s.picture = snapshot();
  plat::finish();
  s.trace = read_trace(path);
  for (trace_line &l : s.trace) l.ms -= start;
  return s;
}

std::vector<std::string> lines_starting(const serving &s, const std::string &prefix) {
  std::vector<std::string> found;
  for (const trace_line &l : s.trace)
    if (l.text.rfind(prefix, 0) == 0) found.push_back(l.text);
  return found;
}

long first_time(const serving &s, const std::string &what) {
  for (const trace_line &l : s.trace)
    if (l.text == what) return l.ms;
  return -1;
}

int pixel(const std::string &picture, int x, int y) {
  return static_cast<unsigned char>(picture[y * plat::screen_width + x]);
}

// True when both pictures agree on every pixel of the rectangle.
bool same_region(const std::string &a, const std::string &b, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++)
      if (pixel(a, x, y) != pixel(b, x, y)) return false;
  return true;
}

constexpr int16_t rest[8] = {86, 389, 156, 389, 190, 252, 52, 252};
constexpr int64_t pauses_without_sugar = 4535;
constexpr int64_t pauses_per_portion = 660;
constexpr long tone_starts = 28 * 15 + 700;
constexpr long tone_lasts = 2565;

}  // namespace

TEST(ServeDrink, ColourAndSugarFollowTheCode) {
  struct drinkcase {
    int16_t code;
    const char *palette;  // null: colour 11 keeps its colour
    int portions;
  };
  const drinkcase cases[] = {
      {106, "palette 59 52 41 25", 2},
      {115, "palette 59 30 14 8", 1},
      {400, "palette 59 63 43 17", 0},
      {450, "palette 59 63 43 17", 0},
      {550, "palette 59 58 63 7", 0},
      {216, "palette 59 26 17 5", 2},
      {605, nullptr, 1},
      {90, nullptr, 0},
  };
  for (const drinkcase &c : cases) {
    SCOPED_TRACE(c.code);
    uint8_t before[3];
    open_headless_screen();
    plat::index_rgb(11, before);
    serving s = serve(c.code, 1);
    std::vector<std::string> palette = lines_starting(s, "palette");
    if (c.palette != nullptr) {
      ASSERT_EQ(palette.size(), 1u);
      EXPECT_EQ(palette[0], c.palette);
      EXPECT_EQ(s.trace.front().text, c.palette) << "the colour is set before anything else";
    } else {
      EXPECT_TRUE(palette.empty());
      uint8_t after[3];
      plat::index_rgb(11, after);
      EXPECT_EQ(std::string(before, before + 3), std::string(after, after + 3));
    }
    EXPECT_EQ(s.ms, pauses_without_sugar + c.portions * pauses_per_portion);
    ASSERT_EQ(lines_starting(s, "reveal").size(), 1u);
    EXPECT_EQ(first_time(s, "reveal \"Thank You\""),
              tone_starts + tone_lasts + c.portions * pauses_per_portion);
  }
}

TEST(ServeDrink, PouringToneOnlyWithSoundOnAndNothingElseChanges) {
  serving loud = serve(105, 1);
  serving quiet = serve(105, 0);

  EXPECT_EQ(lines_starting(loud, "tone"), (std::vector<std::string>{"tone 40", "tone off"}));
  EXPECT_EQ(first_time(loud, "tone 40"), tone_starts);
  EXPECT_EQ(first_time(loud, "tone off"), tone_starts + tone_lasts);

  EXPECT_TRUE(lines_starting(quiet, "tone").empty());
  EXPECT_EQ(quiet.ms, loud.ms);
  EXPECT_EQ(first_time(quiet, "reveal \"Thank You\""), first_time(loud, "reveal \"Thank You\""));
  EXPECT_TRUE(quiet.picture == loud.picture);
}

TEST(ServeDrink, FilledCupIsTheFinalPicture) {
  serving s = serve(100, 0);
  const std::string &p = s.picture;

  // the cup at rest, outlined in white on its four corners and both rims
  for (int i = 0; i < 8; i += 2) EXPECT_EQ(pixel(p, rest[i], rest[i + 1]), 15) << i / 2;
  EXPECT_EQ(pixel(p, 121, 393), 15);  // front of the bottom rim
  EXPECT_EQ(pixel(p, 121, 249), 15);  // back of the top rim
  EXPECT_EQ(pixel(p, 121, 255), 15);  // front of the top rim, over the stream

  // the drink fills the cup from the resting surface's outline to the bottom
  EXPECT_EQ(pixel(p, 121, 260), 0);
  EXPECT_EQ(pixel(p, 121, 266), 0);
  for (int y = 267; y <= 392; y++) EXPECT_EQ(pixel(p, 121, y), 11) << y;
  EXPECT_EQ(pixel(p, 60, 263), 11);  // the widest strip reaches the cup's sides
  EXPECT_EQ(pixel(p, 182, 263), 11);

  // the stream above the drink is gone, the nozzle and its neck are whole
  open_headless_screen();
  drawcupwindow();
  std::string empty = snapshot();
  EXPECT_TRUE(same_region(p, empty, 27, 151, 215, 179)) << "top bevel";
  EXPECT_EQ(pixel(p, 110, 178), 7);
  for (int y = 180; y <= 259; y++)
    for (int x = 108; x <= 119; x++)
      if (y != 249 && y != 255) {
        ASSERT_EQ(pixel(p, x, y), 8) << x << "," << y;
      }
  int drink_outside_cup = 0;
  for (int y = 0; y < 260; y++)
    for (int x = 0; x < plat::screen_width; x++) drink_outside_cup += pixel(p, x, y) == 11;
  EXPECT_EQ(drink_outside_cup, 0);

  // the cup drop's bottom repair leaves row 380 of the recess and row 400 of
  // the frame in the panel's grey
  EXPECT_EQ(pixel(empty, 60, 380), 8);
  EXPECT_EQ(pixel(empty, 60, 400), 0);
  for (int x = 47; x <= 80; x++) EXPECT_EQ(pixel(p, x, 380), 7) << x;
  for (int x = 29; x <= 214; x++) EXPECT_EQ(pixel(p, x, 400), 7) << x;
}

TEST(ServeDrink, SugarLeavesNoGrainsAboveTheDrink) {
  serving once = serve(105, 0);
  serving twice = serve(106, 0);
  EXPECT_TRUE(once.picture == twice.picture);
  for (int y = 150; y <= 259; y++)
    for (int x = 108; x <= 119; x++)
      if (y != 249 && y != 255) {
        ASSERT_NE(pixel(once.picture, x, y), 15) << x << "," << y;
      }
}

// The cup drop, frame by frame: every 15 ms pause shows one cup.
namespace {

std::vector<std::string> frames;

void keep_cup_frame(void *, unsigned ms) {
  if (ms == 15) frames.push_back(snapshot());
}

}  // namespace

TEST(DropCup, EveryFrameShowsOnlyItsOwnCupAndItEndsAtRest) {
  open_headless_screen();
  drawcupwindow();
  frames.clear();
  plat::watch_delays(keep_cup_frame, nullptr);
  dropcup();
  plat::watch_delays(nullptr, nullptr);
  std::string after = snapshot();
  ASSERT_EQ(frames.size(), 28u);

  // Phase 1 grows the cup out of the nozzle, wiping each frame before the
  // next, so a frame is the empty window with one cup, no top rim.
  int16_t poly[8] = {86, 165, 156, 165, 156, 164, 86, 164};
  for (int k = 0; k < 17; k++) {
    SCOPED_TRACE(k);
    poly[1] += 8;
    poly[3] += 8;
    poly[4] += 2;
    poly[6] -= 2;
    drawcupwindow();
    plat::setcolor(15);
    drawcup(0, poly);
    EXPECT_TRUE(same_region(frames[k], snapshot(), 20, 140, 222, 410));
  }
  EXPECT_EQ(poly[1], 301);
  EXPECT_EQ(poly[4], 190);
  EXPECT_EQ(poly[6], 52);

  // Phase 2 sinks the whole cup; inside the recess only the current one shows.
  for (int k = 17; k < 28; k++) {
    SCOPED_TRACE(k);
    for (int i = 1; i < 8; i += 2) poly[i] += 8;
    drawcupwindow();
    plat::setcolor(15);
    drawcup(1, poly);
    EXPECT_TRUE(same_region(frames[k], snapshot(), 47, 181, 195, 379));
  }

  // At rest the cup is drawn whole over the repaired bevels: the empty window
  // with the bottom repair's grey rows, and the one cup.
  drawcupwindow();
  plat::setfillstyle(1, 7);
  plat::bar(29, 380, 214, 400);
  plat::setcolor(0);
  plat::line(26, 400, 46, 380);
  plat::line(216, 400, 196, 380);
  plat::setcolor(15);
  drawcup(1, rest);
  EXPECT_TRUE(same_region(after, snapshot(), 0, 0, 639, 479));
}

// The pour and the filling, frame by frame.
namespace {

struct pourframes {
  std::vector<std::string> stream;   // each 10 ms pause of the pour
  std::vector<std::string> filling;  // each 75 ms pause of the filling
};

void keep_pour_frame(void *context, unsigned ms) {
  pourframes *f = static_cast<pourframes *>(context);
  if (ms == 10) f->stream.push_back(snapshot());
  if (ms == 75) f->filling.push_back(snapshot());
}

}  // namespace

TEST(PourAndFill, StreamPassesBehindTheRimAndTheSurfaceRisesOverIt) {
  open_headless_screen();
  drawcupwindow();
  dropcup();
  pourframes f;
  plat::watch_delays(keep_pour_frame, &f);
  startpouring();
  fillcup();
  plat::watch_delays(nullptr, nullptr);
  ASSERT_EQ(f.stream.size(), 24u);
  ASSERT_EQ(f.filling.size(), 31u);

  // the whole stream, out of the nozzle down to just above the bottom rim,
  // behind the front edge of the cup's top rim
  const std::string &poured = f.stream.back();
  for (int y = 165; y <= 392; y++) EXPECT_EQ(pixel(poured, 113, y), y == 255 ? 15 : 11) << y;
  EXPECT_EQ(pixel(poured, 113, 393), 15);

  // each frame of the filling: the surface's outline and its mark in black,
  // the stream whole where the outline crossed it, last frame's mark gone
  for (int k = 0; k < 31; k++) {
    SCOPED_TRACE(k);
    const std::string &p = f.filling[k];
    int surface = 383 - 4 * k;
    int yrad = k < 16 ? 4 : 3;
    EXPECT_EQ(pixel(p, 106, surface), 0);
    EXPECT_EQ(pixel(p, 121, surface), 0);
    EXPECT_EQ(pixel(p, 121, surface + yrad), 0);
    EXPECT_EQ(pixel(p, 113, surface - yrad), 11);
    EXPECT_EQ(pixel(p, 121 - 34 - k, surface), 0) << "left end of the surface";
    if (yrad == 3) {
      // the shallower surface leaves the row of the last frame's mark open
      EXPECT_EQ(pixel(p, 110, surface + 4), 11) << "last frame's mark";
    }
  }
}
