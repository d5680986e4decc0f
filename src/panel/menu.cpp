// The drinks menu board: the hot-drinks table, the fruit-drinks table, and
// the cells of whatever has run out filled in.
#include "panel/menu.h"

#include "drinks/settings.h"
#include "input/mouse.h"
#include "platform/platform.h"

namespace {

struct box {
  int16_t left, top, right, bottom;
};

// The cells each stock level covers, filled when it is out (below 1).
struct outage {
  int16_t entry;
  box cells[2];
  int16_t count;
};
const outage outages[] = {
    {setting_milk, {{248, 184, 499, 290}}, 1},                          // the White rows
    {setting_sugar, {{248, 220, 499, 290}, {248, 328, 499, 397}}, 2},   // the "+" rows
    {setting_tea, {{313, 163, 375, 397}}, 1},                           // the Tea column
    {setting_coffee, {{377, 163, 439, 397}}, 1},                        // the Coffee column
    {setting_choc, {{441, 163, 499, 397}}, 1},                          // the Choc column
    {setting_orange, {{507, 267, 559, 300}, {507, 352, 559, 385}}, 2},  // cold and hot orange
    {setting_lemon, {{561, 267, 613, 300}, {561, 352, 613, 385}}, 2},   // cold and hot lemon
};

const int16_t hotcolumns[3] = {312, 376, 440};
const int16_t hotrows[7] = {162, 183, 219, 255, 291, 327, 363};
// The cold and the hot box of the fruit drinks, each split at column 560.
const box fruitboxes[2] = {{506, 266, 614, 301}, {506, 351, 614, 386}};
constexpr int16_t fruitsplit = 560;

struct label {
  const char *text;
  int16_t x, y;
  int16_t colour;
};
const label labels[] = {
    {"Menu", 416, 150, 0},
    {"  Tea    Coffee   Choc", 314, 170, 12},
    {"White     100     200     300", 250, 198, 7},
    {"White+    105     205     305", 250, 229, 10},
    {"Sugar", 250, 237, 10},
    {"White+    106     206     306", 250, 264, 13},
    {"Dbl Sug", 250, 272, 13},
    {"Black     110     210      - ", 250, 305, 0},
    {"Black+    115     215      - ", 250, 338, 2},
    {"Sugar", 250, 346, 2},
    {"Black+    116     216      - ", 250, 373, 5},
    {"Dbl Sug", 250, 381, 5},
    {"Orange  Lemon", 509, 221, 12},
    {"Cold", 543, 253, 1},
    {"400    500", 519, 279, 1},
    {"Hot", 547, 338, 4},
    {"450    550", 519, 364, 4},
};

}  // namespace

void menu(const int16_t *values) {
  plat::setcolor(0);
  hide_mouse();

  plat::setfillstyle(1, 14);
  plat::bar(248, 163, 499, 397);
  plat::bar(507, 267, 613, 385);

  plat::setfillstyle(1, 9);
  for (const outage &o : outages)
    if (values[o.entry] < 1)
      for (int16_t i = 0; i < o.count; i++)
        plat::bar(o.cells[i].left, o.cells[i].top, o.cells[i].right, o.cells[i].bottom);

  plat::rectangle(menuboard_left, menuboard_top, 500, menuboard_bottom);
  for (int16_t x : hotcolumns) plat::line(x, 162, x, menuboard_bottom);
  for (int16_t y : hotrows) plat::line(menuboard_left, y, 500, y);
  plat::rectangle(503, 206, menuboard_right, menuboard_bottom);
  plat::line(503, 241, menuboard_right, 241);
  for (const box &b : fruitboxes) {
    plat::rectangle(b.left, b.top, b.right, b.bottom);
    plat::line(fruitsplit, b.top, fruitsplit, b.bottom);
  }

  for (const label &l : labels) {
    plat::setcolor(l.colour);
    plat::outtextxy(l.x, l.y, l.text);
  }

  display_mouse();
}
