// The cup window with its frame, panel, recess, perspective lines and nozzle,
// and the outline of a cup in perspective.
#include "cup/cupwindow.h"

#include <cstdlib>

#include "input/mouse.h"
#include "platform/platform.h"

namespace {

constexpr int16_t eyelevel = 290;  // a rim on this row is seen edge-on

// How deep a rim on this row looks: its distance from eye level in 16-bit
// arithmetic, divided (truncating) by how fast that rim opens up.
int16_t rimdepth(int16_t row, int16_t rate) {
  int16_t distance = static_cast<int16_t>(row - eyelevel);
  return static_cast<int16_t>(std::abs(distance / rate));
}

// The two perspective lines of the top bevel, from the frame's corners to the
// recess's, in colour 0; and those of the bottom bevel. Each leaves the
// drawing colour at 0.
void drawtoplines() {
  plat::setcolor(0);
  plat::line(26, 150, 46, 180);
  plat::line(216, 150, 196, 180);
}

void drawbottomlines() {
  plat::setcolor(0);
  plat::line(26, 400, 46, 380);
  plat::line(216, 400, 196, 380);
}

}  // namespace

void drawcupwindow() {
  hide_mouse();
  plat::setcolor(0);
  plat::rectangle(cupwindow_left, cupwindow_top, cupwindow_right, cupwindow_bottom);
  plat::setfillstyle(1, 0);
  plat::bar(25, 149, 217, 401);
  plat::setfillstyle(1, 7);
  plat::bar(27, 151, 215, 399);
  plat::setfillstyle(1, 8);
  plat::bar(46, 180, 196, 380);
  drawtoplines();
  drawbottomlines();
  drawnozzle();
  display_mouse();
}

void drawnozzle() {
  plat::setfillstyle(1, 0);
  plat::setcolor(0);
  plat::fillellipse(cupcentre, 165, 75, 12);
}

void drawtopbevel() {
  plat::setfillstyle(1, 7);
  plat::bar(29, 151, 214, 179);
  drawnozzle();
  drawtoplines();
}

void drawbottombevel() {
  plat::setfillstyle(1, 7);
  plat::bar(29, 380, 214, 400);
  drawbottomlines();
}

void drawneck(int16_t left, int16_t right) {
  plat::setfillstyle(1, 7);
  plat::bar(left, 178, right, 179);
}

void drawcup(int16_t top, const int16_t *coords) {
  int16_t bottomrow = coords[1];  // bottom-left corner
  int16_t ybottom = rimdepth(bottomrow, 21);
  int16_t ytop = rimdepth(coords[5], 11);  // depth from the top-right corner's row
  int16_t toprow = coords[7];              // the rim sits on the top-left corner's row
  plat::line(coords[0], coords[1], coords[6], coords[7]);
  plat::line(coords[2], coords[3], coords[4], coords[5]);
  plat::ellipse(cupcentre, bottomrow, 0, 360, 35, ybottom);
  if (top != 0) plat::ellipse(cupcentre, toprow, 0, 360, 69, ytop);
}
