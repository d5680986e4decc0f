// The machine's entry point: start-up, the main loop, and the farewell.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Sends what was printed to standard output; 0 when all of it went, else the
// errno of why it did not (a full disk, a reader gone away, no output at all:
// open says whether the program was given one).
int flushoutput(bool open) {
  if (!open) return EBADF;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  return errno != 0 ? errno : EIO;
}

// The exit status once standard output is closed: output lost, by `lost`
// (flushoutput()) or on closing, is said in one line on stderr and makes the
// status 1, as for any other output of the run.
int closeoutput(int status, int lost) {
  if (std::fclose(stdout) != 0 && lost == 0) lost = errno;
  if (lost == 0) return status;
  std::fprintf(stderr, "quaffomat: cannot write the standard output: %s\n", std::strerror(lost));
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  bool output_open = plat::prepare_process();
  plat::config cfg;
  switch (parseoptions(argc, argv, &cfg)) {
    case options_help:
      printhelp(stdout);
      return closeoutput(0, flushoutput(output_open));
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
  describemachine(&cfg, spots, &m);
  int status = plat::start(cfg);
  if (status != 0) return status;

  if (!startmachine(&m)) {
    std::printf("Mouse Initialisation Failed");
    int lost = flushoutput(output_open);
    std::exit(closeoutput(plat::finish(), lost));
  }

  while (m.QUIT == 0 && !plat::closed()) runpass(&m);

  plat::closegraph();
  farewell();
  int lost = flushoutput(output_open);
  return closeoutput(plat::finish(), lost);
}
