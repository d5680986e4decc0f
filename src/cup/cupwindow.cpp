// The cup window and the outline of a cup in perspective.
#include "cupwindow.h"

#include <cstdlib>

#include "../input/mouse.h"
#include "../platform/platform.h"

namespace {

constexpr int16_t eyelevel = 290;  // a rim on this row is seen edge-on
constexpr int16_t rimcentre = 121;

}  // namespace

void drawcupwindow() {
  hide_mouse();
  plat::setcolor(0);
  plat::rectangle(24, 148, 218, 402);
  plat::setfillstyle(1, 0);
  plat::bar(25, 149, 217, 401);
  plat::setfillstyle(1, 7);
  plat::bar(27, 151, 215, 399);
  plat::setfillstyle(1, 8);
  plat::bar(46, 180, 196, 380);
  plat::line(26, 150, 46, 180);
  plat::line(216, 150, 196, 180);
  plat::line(26, 400, 46, 380);
  plat::line(216, 400, 196, 380);
  plat::setfillstyle(1, 0);
  plat::fillellipse(121, 165, 75, 12);
  display_mouse();
}

void drawcup(int16_t top, const int16_t *coords) {
  int16_t bottomrow = coords[1], toprow = coords[7];
  int16_t ybottom = static_cast<int16_t>(std::abs((bottomrow - eyelevel) / 21));
  int16_t ytop = static_cast<int16_t>(std::abs((coords[5] - eyelevel) / 11));
  plat::line(coords[0], coords[1], coords[6], coords[7]);
  plat::line(coords[2], coords[3], coords[4], coords[5]);
  plat::ellipse(rimcentre, bottomrow, 0, 360, 35, ybottom);
  if (top != 0) plat::ellipse(rimcentre, toprow, 0, 360, 69, ytop);
}
