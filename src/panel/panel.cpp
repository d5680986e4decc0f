// The front panel: its static painting, the exact-change light and the
// ready message.
#include "panel/panel.h"

#include <cstdio>

#include "cup/cupwindow.h"
#include "display/matrix.h"
#include "input/button.h"
#include "input/mouse.h"
#include "platform/platform.h"

namespace {

// The rings of the display's bezel, from the inside out, the first one pixel
// outside the grid.
struct ring {
  int colour, inset;
};
const ring bezel[bezel_rings] = {{0, 0}, {8, 1}, {7, 2}, {15, 3}};

// Ends before column 435, where "Sound" begins.
const char title[] = "Quaffomat - Hot & Cold Drinks, Coins Above Please";
static_assert(25 + 8 * (sizeof title - 1) <= 435);

}  // namespace

void paintscreen() {
  plat::setcolor(0);
  plat::outtextxy(25, 460, title);
  plat::setcolor(10);
  plat::outtextxy(435, 460, "Sound");
  for (const ring &r : bezel) {
    plat::setcolor(r.colour);
    plat::rectangle(matrix_left - 1 - r.inset, matrix_top - 1 - r.inset, matrix_right + 1 + r.inset,
                    matrix_bottom + 1 + r.inset);
  }
  plat::setfillstyle(1, 14);
  plat::bar(245, 140, 620, 400);
  // The light sits in a button's face one pixel larger all round.
  drawbutton(setbutton(changelight_left - 1, changelight_top - 1, changelight_right + 1,
                       changelight_bottom + 1, "Change"));
  drawchangelight(1);
  drawcupwindow();
}

void drawchangelight(int16_t onoff) {
  hide_mouse();
  plat::setcolor(0);
  plat::rectangle(changelight_left, changelight_top, changelight_right, changelight_bottom);
  plat::setfillstyle(1, onoff != 0 ? 4 : 12);
  plat::bar(changelight_left + 1, changelight_top + 1, changelight_right - 1,
            changelight_bottom - 1);
  plat::outtextxy(513, 163, "Exact Change");
  plat::outtextxy(513, 175, "   Please   ");
  display_mouse();
}

char *readymsg(char *buf) {
  struct plat::time now;
  plat::gettime(&now);
  return formatready(buf, &now);
}

char *formatready(char *buf, const struct plat::time *now) {
  // The clock gives hours 0-23 and minutes 0-59; the remainders only tell the
  // compiler that the text can never outgrow its 21 characters.
  std::snprintf(buf, readymsg_size, "Ready To Vend   %2d:%02d", now->ti_hour % 100,
                now->ti_min % 100);
  return buf;
}

void showready(void (*effect)(const char *)) {
  char ready[readymsg_size];
  effect(readymsg(ready));
}
