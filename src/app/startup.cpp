// Start-up, from opening the screen to the power-on message, with the
// start-up picture.
#include "app/startup.h"

#include "display/effects.h"
#include "input/button.h"
#include "input/mouse.h"
#include "panel/menu.h"
#include "panel/panel.h"

namespace {

// The six colour indices that show other mixes for the whole run.
struct recolour {
  int index, red, green, blue;
};
const recolour recolours[6] = {{10, 63, 40, 19}, {2, 50, 31, 0},  {14, 22, 61, 11},
                               {9, 12, 45, 2},   {5, 54, 12, 46}, {13, 58, 35, 34}};

// The start-up picture's first half: the front panel and the menu board,
// before the cursor is first shown.
void startpicture(const machine *m) {
  paintscreen();
  menu(m->values);
}

// Its second half, once the cursor shows.
void poweronmessage() {
  matrixscroll("Power On...System OK");
  plat::delay(1000);
}

}  // namespace

void buttonspots(plat::button_spot *spots) {
  for (int c = 1; c <= AmountOfButtons; c++) {
    const buttonlayout &b = buttonlayouts[c];
    spots[c - 1] = {b.label,
                    static_cast<int16_t>((b.x1 + b.x2) / 2),
                    static_cast<int16_t>((b.y1 + b.y2) / 2),
                    b.x1,
                    b.y1,
                    b.x2,
                    b.y2};
  }
}

void describemachine(plat::config *cfg, plat::button_spot *spots, const machine *m) {
  buttonspots(spots);
  cfg->spots = spots;
  cfg->nspots = AmountOfButtons;
  if (m != nullptr) cfg->sound_switch = &m->snd;
}

bool startmachine(machine *m) {
  int driver = 9, mode = 2;
  plat::initgraph(&driver, &mode, "");
  plat::palettetype pal;
  plat::getpalette(&pal);
  for (const recolour &r : recolours)
    plat::setrgbpalette(pal.colors[r.index], r.red, r.green, r.blue);

  m->mouse_flag = initialise_mouse();
  if (m->mouse_flag == 0) {
    plat::closegraph();
    return false;
  }

  for (int c = 0; c <= AmountOfButtons; c++) {
    const buttonlayout &b = buttonlayouts[c];
    m->buttons[c] = setbutton(b.x1, b.y1, b.x2, b.y2, b.label);
  }
  plat::setfillstyle(1, 1);
  plat::floodfill(1, 1, 2);
  for (int c = 1; c <= AmountOfButtons; c++) drawbutton(m->buttons[c]);
  startpicture(m);
  display_mouse();
  poweronmessage();
  return true;
}
