// Serving a paid drink: the drink colour, the cup dropping out of the nozzle,
// the stream with its pouring tone, the rising drink, the sugar and "Thank You".
#include "cup/serve.h"

#include "cup/cupwindow.h"
#include "display/effects.h"
#include "input/mouse.h"
#include "platform/platform.h"

namespace {

// What colour 11 shows for each kind of drink (drink code / 10).
struct drinkmix {
  int16_t type;
  uint8_t red, green, blue;
};

constexpr drinkmix drinkmixes[] = {
    {10, 52, 41, 25},  // tea with milk
    {11, 30, 14, 8},   // black tea
    {20, 47, 31, 8},   // coffee with milk
    {21, 26, 17, 5},   // black coffee
    {30, 42, 24, 12},  // hot chocolate
    {40, 63, 43, 17},  // cold orange
    {45, 63, 43, 17},  // hot orange
    {50, 58, 63, 7},   // cold lemon
    {55, 58, 63, 7},   // hot lemon
};

constexpr int drinkcolour = 11;  // the colour index the drink is drawn in

// The stream and sugar columns, both ends included.
constexpr int streamleft = 108;
constexpr int streamright = 119;

// The front edge of the resting cup's top rim where the stream crosses it.
// Leaves the drawing colour at 15.
void rimfront() {
  plat::setcolor(15);
  plat::line(streamleft, 255, streamright, 255);
}

// The resting cup's whole top rim.
void rim() {
  plat::setcolor(15);
  plat::ellipse(cupcentre, 252, 0, 360, 69, 3);
}

}  // namespace

void servedrink(int16_t drink, int16_t snd) {
  plat::palettetype pal;
  plat::getpalette(&pal);
  int16_t type = static_cast<int16_t>(drink / 10);
  for (const drinkmix &c : drinkmixes) {
    if (c.type == type) {
      plat::setrgbpalette(pal.colors[drinkcolour], c.red, c.green, c.blue);
      break;
    }
  }
  dropcup();
  plat::delay(700);
  if (snd != 0) plat::sound(40);
  startpouring();
  fillcup();
  plat::nosound();
  type = static_cast<int16_t>(drink - (drink / 10) * 10);
  if (type != 0) {
    dropsugar();
    if (type == 6) dropsugar();
  }
  matrixreveal("Thank You");
  plat::delay(500);
}

void dropcup() {
  hide_mouse();
  // bottom-left, bottom-right, top-right, top-left: a flat sliver on the
  // nozzle's centre row
  int16_t poly[8] = {86, 165, 156, 165, 156, 164, 86, 164};

  // The cup grows out of the nozzle, wiped again after every frame.
  while (poly[1] <= 300) {
    poly[1] = static_cast<int16_t>(poly[1] + 8);
    poly[3] = static_cast<int16_t>(poly[3] + 8);
    poly[4] = static_cast<int16_t>(poly[4] + 2);
    poly[6] = static_cast<int16_t>(poly[6] - 2);
    plat::setcolor(15);
    drawcup(0, poly);
    plat::delay(15);
    plat::setcolor(8);
    drawcup(0, poly);
    drawtopbevel();
  }

  // The whole cup sinks into the bay, behind both bevels.
  while (poly[1] <= 388) {
    plat::setcolor(8);
    drawcup(1, poly);
    for (int i = 1; i < 8; i += 2) poly[i] = static_cast<int16_t>(poly[i] + 8);
    plat::setcolor(15);
    drawcup(1, poly);
    plat::delay(15);
    drawtopbevel();
    drawbottombevel();
  }

  // At rest, whole, over the repaired bevels.
  plat::setcolor(15);
  drawcup(1, poly);
  display_mouse();
}

void startpouring() {
  plat::setfillstyle(1, drinkcolour);
  for (int16_t y = 165; y < 373; y = static_cast<int16_t>(y + 9)) {
    plat::bar(streamleft, y, streamright, y + 20);
    if (y >= 237) rimfront();
    plat::delay(10);
  }
}

void fillcup() {
  plat::setfillstyle(1, drinkcolour);
  plat::setcolor(drinkcolour);
  plat::fillellipse(cupcentre, 388, 34, 4);
  plat::setcolor(0);
  // left column, lower row, right column, surface row of the strip under the
  // surface
  int16_t coords[4] = {87, 386, 155, 383};
  int16_t xrad = 34;
  int16_t yrad = 4;

  while (coords[3] > 262) {
    const int16_t surface = coords[3];
    if (surface < 322) yrad = 3;
    plat::bar(coords[0], coords[1], coords[2], surface);
    plat::fillellipse(cupcentre, surface, xrad, yrad);
    plat::line(106, surface, cupcentre, surface);
    plat::setcolor(drinkcolour);
    plat::line(streamleft, surface - yrad, streamright, surface - yrad);
    plat::delay(75);
    plat::ellipse(cupcentre, surface, 0, 360, xrad, yrad);
    plat::line(106, surface, cupcentre, surface);
    plat::setcolor(0);
    coords[0] = static_cast<int16_t>(coords[0] - 1);
    coords[1] = static_cast<int16_t>(coords[1] - 4);
    coords[2] = static_cast<int16_t>(coords[2] + 1);
    coords[3] = static_cast<int16_t>(coords[3] - 4);
    xrad = static_cast<int16_t>(xrad + 1);
  }

  plat::ellipse(cupcentre, 263, 0, 360, 65, 3);
  plat::setfillstyle(1, 8);
  plat::bar(streamleft, 165, streamright, 259);
  drawnozzle();
  rim();
  drawneck(streamleft, streamright);
}

void dropsugar() {
  plat::setfillstyle(9, 15);

  // The sugar leaves the nozzle.
  for (int16_t y = 165; y <= 195; y++) {
    plat::bar(streamleft, 165, streamright, y);
    plat::delay(5);
  }

  // A 31-row column falls, wiped after every frame.
  for (int16_t y = 195; y < 261; y = static_cast<int16_t>(y + 5)) {
    plat::bar(streamleft, y - 30, streamright, y);
    plat::delay(25);
    plat::setfillstyle(1, 8);
    plat::bar(streamleft, y - 30, streamright, y);
    drawnozzle();
    rimfront();
    drawneck(streamleft, streamright);
    plat::setfillstyle(9, 15);
  }

  // The column sinks into the drink; the rim front keeps the drawing colour
  // the falling column left, 15.
  for (int16_t y = 230; y <= 260; y++) {
    plat::setfillstyle(9, 15);
    plat::bar(streamleft, y, streamright, 260);
    plat::line(streamleft, 255, streamright, 255);
    if (y == 250) rim();
    plat::delay(5);
    plat::setfillstyle(1, 8);
    plat::bar(streamleft, y, streamright, 260);
  }
}
