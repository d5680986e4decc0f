// The machine's entry point: start-up, the main loop, and the farewell.
#include <cstdio>
#include <cstdlib>

#include "../input/button.h"
#include "../input/mouse.h"
#include "../platform/platform.h"
#include "idle.h"
#include "loop.h"
#include "machine.h"
#include "options.h"

namespace {

// The six colour indices that show other mixes for the whole run.
struct recolour {
  int index, red, green, blue;
};
const recolour recolours[6] = {{10, 63, 40, 19}, {2, 50, 31, 0},  {14, 22, 61, 11},
                               {9, 12, 45, 2},   {5, 54, 12, 46}, {13, 58, 35, 34}};

void farewell() {
  std::printf("Thanks for using Quaffomat\n");
  std::printf("by Zorvanelli.  Also - Thanks to the following people:\n\n");
  std::printf("Plimbleton      - For moral support & ideas for cup graphics\n");
  std::printf("Brundockmoore   - For making _my_ program look good! :-)\n");
  std::printf(
      "Quessalyvandrin - for accepting that \xC2\xA3"
      "20 bribe...\n\n");
}

}  // namespace

int main(int argc, char **argv) {
  plat::config cfg;
  switch (parseoptions(argc, argv, &cfg)) {
    case options_help:
      std::fputs(helptext(), stdout);
      return 0;
    case options_error:
      return 2;
    case options_run:
      break;
  }

  uint32_t code = 0;
  if (!operatorcode(&code)) return 2;
  machine m;
  initmachine(&m, code);

  plat::button_spot spots[AmountOfButtons];
  for (int c = 1; c <= AmountOfButtons; c++) {
    const buttonlayout &b = buttonlayouts[c];
    spots[c - 1] = {b.label, static_cast<int16_t>((b.x1 + b.x2) / 2),
                    static_cast<int16_t>((b.y1 + b.y2) / 2)};
  }
  cfg.spots = spots;
  cfg.nspots = AmountOfButtons;
  int status = plat::start(cfg);
  if (status != 0) return status;

  int driver = 9, mode = 2;
  plat::initgraph(&driver, &mode, "");
  plat::palettetype pal;
  plat::getpalette(&pal);
  for (const recolour &r : recolours)
    plat::setrgbpalette(pal.colors[r.index], r.red, r.green, r.blue);

  m.mouse_flag = initialise_mouse();
  if (m.mouse_flag == 0) {
    plat::closegraph();
    std::printf("Mouse Initialisation Failed");
    std::fflush(stdout);
    plat::finish();
    std::exit(0);
  }

  for (int c = 0; c <= AmountOfButtons; c++) {
    const buttonlayout &b = buttonlayouts[c];
    m.buttons[c] = setbutton(b.x1, b.y1, b.x2, b.y2, b.label);
  }
  plat::setfillstyle(1, 1);
  plat::floodfill(1, 1, 2);
  for (int c = 1; c <= AmountOfButtons; c++) drawbutton(m.buttons[c]);
  startpicture(&m);
  display_mouse();
  poweronmessage(&m);

  while (m.QUIT == 0 && !plat::closed()) runpass(&m);

  plat::closegraph();
  farewell();
  std::fflush(stdout);
  plat::finish();
  return 0;
}
