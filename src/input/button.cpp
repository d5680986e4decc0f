// The push button, raised and pressed, and the key tone.
#include "input/button.h"

#include "input/mouse.h"
#include "platform/platform.h"

namespace {

// The label's top-left corner, centred on the face with truncating division;
// shift is 1 for the pressed picture.
void drawlabel(const buttontype &b, int shift) {
  // Both corners belong to the face, so sizex is one less than its width: 507 to 613 gives 106,
  // and a label 48 pixels wide starts 29 in, at 536.
  int16_t sizex = static_cast<int16_t>(b.x2 - b.x1);
  int16_t sizey = static_cast<int16_t>(b.y2 - b.y1);
  int16_t offsetx = static_cast<int16_t>((sizex - plat::textwidth(b.text)) / 2);
  int16_t offsety = static_cast<int16_t>((sizey - plat::textheight(b.text)) / 2);
  plat::setcolor(0);
  plat::outtextxy(b.x1 + offsetx + shift, b.y1 + offsety + shift, b.text);
}

}  // namespace

buttontype setbutton(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const char *text) {
  return buttontype{x1, y1, x2, y2, text};
}

// The bar and bevel lines cover every pixel out to two beyond the face, as in highlightbutton, so
// either picture replaces the other without clearing first.
void drawbutton(buttontype b) {
  hide_mouse();
  plat::setfillstyle(1, 7);
  plat::bar(b.x1, b.y1, b.x2, b.y2);
  plat::setcolor(15);
  plat::line(b.x1 - 1, b.y1, b.x1 - 1, b.y2);
  plat::line(b.x1 - 1, b.y1 - 1, b.x2 + 1, b.y1 - 1);
  plat::setcolor(1);
  plat::line(b.x1 - 2, b.y1 - 2, b.x2 + 2, b.y1 - 2);
  plat::line(b.x1 - 2, b.y1 - 1, b.x1 - 2, b.y2 + 1);
  plat::setcolor(8);
  plat::line(b.x1 - 1, b.y2 + 1, b.x2 + 1, b.y2 + 1);
  plat::line(b.x1 - 2, b.y2 + 2, b.x2 + 2, b.y2 + 2);
  plat::line(b.x2 + 1, b.y1, b.x2 + 1, b.y2);
  plat::line(b.x2 + 2, b.y1 - 1, b.x2 + 2, b.y2 + 1);
  drawlabel(b, 0);
  display_mouse();
}

void highlightbutton(buttontype b) {
  hide_mouse();
  plat::setfillstyle(1, 7);
  // Reaches one pixel further right and down than the raised face, over drawbutton's inner dark
  // lines there, which the pressed bevel does not redraw.
  plat::bar(b.x1, b.y1, b.x2 + 1, b.y2 + 1);
  plat::setcolor(8);
  plat::line(b.x1 - 1, b.y1, b.x1 - 1, b.y2 + 1);
  plat::line(b.x1 - 2, b.y1 - 1, b.x1 - 2, b.y2 + 1);
  plat::line(b.x1 - 1, b.y1 - 1, b.x2 + 1, b.y1 - 1);
  plat::line(b.x1 - 2, b.y1 - 2, b.x2 + 2, b.y1 - 2);
  plat::line(b.x1 - 2, b.y2 + 2, b.x2 + 2, b.y2 + 2);
  plat::line(b.x2 + 2, b.y1 - 1, b.x2 + 2, b.y2 + 1);
  drawlabel(b, 1);
  display_mouse();
}

void buttontone(int16_t n) {
  // For a coin paid out n is its place, so 100p (0) sounds 100 Hz and 5p (4) 500 Hz; n up to 326
  // fits int16_t.
  int16_t frequency = static_cast<int16_t>((n + 1) * 100);
  plat::sound(static_cast<unsigned>(frequency));
  plat::delay(100);
  plat::nosound();
}
