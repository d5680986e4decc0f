// The machine's entry point: start-up, the main loop, and the farewell.
#include <cstdio>
#include <cstdlib>

#include "app/loop.h"
#include "app/machine.h"
#include "app/options.h"
#include "app/startup.h"
#include "platform/platform.h"

namespace {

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
      printhelp(stdout);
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
  buttonspots(spots);
  cfg.spots = spots;
  cfg.nspots = AmountOfButtons;
  cfg.sound_switch = &m.snd;
  int status = plat::start(cfg);
  if (status != 0) return status;

  if (!startmachine(&m)) {
    std::printf("Mouse Initialisation Failed");
    std::fflush(stdout);
    std::exit(plat::finish());
  }

  while (m.QUIT == 0 && !plat::closed()) runpass(&m);

  plat::closegraph();
  farewell();
  std::fflush(stdout);
  return plat::finish();
}
