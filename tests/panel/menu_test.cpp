// The drinks menu board: its grid and texts, the cells each outage fills,
// and redrawing after a restock.
#include "panel/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drinks/settings.h"
#include "panel/panel.h"
#include "platform/platform.h"
#include "support/screen.h"

using namespace testsupport;

namespace {

struct cell {
  int x1, y1, x2, y2;
};

// The settings of a machine with everything in stock.
struct stock {
  int16_t values[valuecount] = {12, 0, 25, 30, 35, 40, 45, 0, 50, 50, 50, 50, 50, 50, 50, 50};
};

// The front panel painted as at start-up, and nothing of the board yet.
void open_panel() {
  open_background_screen();
  paintscreen();
}

std::string board(const stock &s) {
  menu(s.values);
  return snapshot();
}

int pixel(const std::string &picture, int x, int y) {
  return static_cast<unsigned char>(picture[y * plat::screen_width + x]);
}

bool inside(const std::vector<cell> &cells, int x, int y) {
  for (const cell &c : cells)
    if (x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2) return true;
  return false;
}

// Where picture differs from the full board, the first pixel that a fill of
// exactly these cells, under the grid and the texts, does not explain ("" when
// there is none).
std::string unexplained(const std::string &full, const std::string &picture,
                        const std::vector<cell> &cells) {
  for (int y = 0; y < plat::screen_height; y++)
    for (int x = 0; x < plat::screen_width; x++) {
      int want = pixel(full, x, y);
      if (want == 14 && inside(cells, x, y)) want = 9;
      if (pixel(picture, x, y) != want)
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
               std::to_string(pixel(picture, x, y)) + ", not " + std::to_string(want);
    }
  return "";
}

// Where text in colour would show if drawn at (x, y) on a bare screen, with a
// column to either side (the second line of a label follows right below): 1
// for its pixels, 0 for the rest.
std::string ink_of(int x, int y, const char *text, int colour) {
  open_headless_screen();
  plat::setcolor(colour == 0 ? 15 : colour);
  plat::outtextxy(x, y, text);
  std::string mask;
  for (int row = y; row <= y + 7; row++)
    for (int col = x - 1; col <= x + plat::textwidth(text); col++)
      mask += plat::getpixel(col, row) != 0 ? '1' : '0';
  return mask;
}

// The same for the board's picture: 1 where it has the colour.
std::string ink_on(const std::string &picture, int x, int y, const char *text, int colour) {
  std::string mask;
  for (int row = y; row <= y + 7; row++)
    for (int col = x - 1; col <= x + plat::textwidth(text); col++)
      mask += pixel(picture, col, row) == colour ? '1' : '0';
  return mask;
}

TEST(Menu, TextsSitExactlyWhereTheirColumnsAre) {
  struct text {
    int x, y;
    const char *what;
    int colour;
  };
  // Only the text's own colour is compared, so grid lines crossing a text
  // in another colour do not count; the texts in colour 0 are clear of them.
  const text texts[] = {{416, 150, "Menu", 0},
                        {314, 170, "  Tea    Coffee   Choc", 12},
                        {250, 198, "White     100     200     300", 7},
                        {330, 229, "105", 10},
                        {250, 237, "Sugar", 10},
                        {394, 264, "206", 13},
                        {466, 305, "-", 0},
                        {250, 373, "Black+    116     216      - ", 5},
                        {250, 381, "Dbl Sug", 5},
                        {509, 221, "Orange  Lemon", 12},
                        {543, 253, "Cold", 1},
                        {519, 279, "400    500", 1},
                        {547, 338, "Hot", 4},
                        {519, 364, "450    550", 4}};
  open_panel();
  std::string full = board(stock{});
  for (const text &t : texts)
    EXPECT_EQ(ink_on(full, t.x, t.y, t.what, t.colour), ink_of(t.x, t.y, t.what, t.colour))
        << t.what << " at " << t.x << ", " << t.y;
}

TEST(Menu, FullBoardShowsGridAndTextsOnThePanelColour) {
  open_panel();
  std::string full = board(stock{});
  EXPECT_EQ(count_colour(0, 0, 639, 479, 9), 0);

  struct spot {
    int x, y, colour;
  };
  const spot grid[] = {
      {247, 142, 0},  {500, 398, 0},  {300, 142, 0},  {247, 300, 0},   // outline
      {312, 170, 0},  {376, 300, 0},  {440, 398, 0},  {312, 155, 14},  // columns, not in the title
      {260, 162, 0},  {490, 183, 0},  {300, 219, 0},  {300, 363, 0},   // rows
      {503, 206, 0},  {617, 398, 0},  {510, 241, 0},  {506, 266, 0},   // fruit outline, heading
      {560, 280, 0},  {560, 370, 0},  {614, 386, 0},  {560, 320, 14},  // boxes split, not between
      {530, 290, 14}, {600, 375, 14}, {560, 250, 14}, {330, 210, 14}};
  for (const spot &s : grid) EXPECT_EQ(plat::getpixel(s.x, s.y), s.colour) << s.x << ", " << s.y;
}

TEST(Menu, EachOutageFillsExactlyItsCellsUnderGridAndTexts) {
  struct outage {
    const char *name;
    int entry;
    std::vector<cell> cells;
  };
  const outage outages[] = {
      {"milk", setting_milk, {{248, 184, 499, 290}}},
      {"sugar", setting_sugar, {{248, 220, 499, 290}, {248, 328, 499, 397}}},
      {"tea", setting_tea, {{313, 163, 375, 397}}},
      {"coffee", setting_coffee, {{377, 163, 439, 397}}},
      {"choc", setting_choc, {{441, 163, 499, 397}}},
      {"orange", setting_orange, {{507, 267, 559, 300}, {507, 352, 559, 385}}},
      {"lemon", setting_lemon, {{561, 267, 613, 300}, {561, 352, 613, 385}}},
  };
  open_panel();
  std::string full = board(stock{});
  for (const outage &o : outages)
    for (int16_t level : {0, -1, -32768}) {
      stock s;
      s.values[o.entry] = level;
      std::string picture = board(s);
      EXPECT_EQ(unexplained(full, picture, o.cells), "") << o.name << " at " << level;
      EXPECT_EQ(board(s), picture) << o.name << " drawn twice";
    }

  // Several outages add up; the cup stock and the other entries are not read.
  stock s;
  s.values[setting_milk] = 0;
  s.values[setting_orange] = 0;
  EXPECT_EQ(unexplained(full, board(s),
                        {{248, 184, 499, 290}, {507, 267, 559, 300}, {507, 352, 559, 385}}),
            "");
  stock nocups;
  nocups.values[setting_cups] = 0;
  for (int i = 0; i < setting_cups; i++) nocups.values[i] = -5;
  EXPECT_EQ(board(nocups), full);
}

TEST(Menu, RestockClearsEveryEarlierFill) {
  open_panel();
  std::string full = board(stock{});
  stock out;
  for (int i = setting_milk; i < valuecount; i++) out.values[i] = 0;
  std::string empty = board(out);
  EXPECT_GT(count_colour(248, 163, 613, 397, 9), 0);
  EXPECT_EQ(pixel(empty, 555, 253), pixel(full, 555, 253));  // "Cold" stays on colour 14

  EXPECT_EQ(board(stock{}), full);
  EXPECT_EQ(count_colour(0, 0, 639, 479, 9), 0);
}

}  // namespace
