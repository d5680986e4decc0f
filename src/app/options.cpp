// The command line: which backend, and the settings of each.
#include "app/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drinks/drinks.h"
#include "platform/text.h"

namespace {

const char help[] =
    "usage: quaffomat [--scale N] [--fullscreen] [--trace FILE]\n"
    "       quaffomat --headless [--script FILE] [--trace FILE] [--clock HH:MM[:SS]]\n"
    "                 [--wav FILE] [--no-mouse]\n"
    "\n"
    "A coin-operated hot and cold drinks machine, worked with the mouse.\n"
    "\n"
    "  --scale N          open the window at N times 640x480 (default: the largest\n"
    "                     whole multiple that fits the desktop)\n"
    "  --fullscreen       fill the screen, keeping the picture's shape\n"
    "  --headless         run in memory in virtual time, driven by a script\n"
    "  --script FILE      the script to run (- for standard input)\n"
    "  --trace FILE       write one line per event: buttons, messages, tones,\n"
    "                     palette and clock changes\n"
    "  --clock HH:MM[:SS] the time of day the virtual clock starts at (default: now)\n"
    "  --wav FILE         write the speaker's sound as a 16-bit mono WAV file\n"
    "  --no-mouse         run as if no mouse were connected\n"
    "  --help             show this help\n"
    "\n"
    "Setting:\n"
    "  QUAFFOMAT_OPERATOR_CODE  the code that opens operator mode: four digits, the\n"
    "                           first not 0, neither beginning with a drink code\n"
    "                           nor leading up to the hidden code (default 6082)\n";

int fail(const char *what, const char *arg) {
  if (arg != nullptr)
    std::fprintf(stderr, "quaffomat: %s: %s (see --help)\n", what, arg);
  else
    std::fprintf(stderr, "quaffomat: %s (see --help)\n", what);
  return 0;
}

bool whole(const char *text, int lo, int hi, int *out) {
  if (text == nullptr || *text == 0) return false;
  long v = 0;
  for (const char *p = text; *p != 0; p++) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    if (v > hi) return false;
  }
  if (v < lo) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

const char *helptext() { return help; }

bool operatorcode(uint32_t *code) {
  const char *setting = std::getenv("QUAFFOMAT_OPERATOR_CODE");
  if (setting == nullptr) {
    *code = 6082;
    return true;
  }
  bool good = std::strlen(setting) == 4 && setting[0] >= '1' && setting[0] <= '9';
  uint32_t v = 0;
  for (int i = 0; good && i < 4; i++) {
    good = setting[i] >= '0' && setting[i] <= '9';
    v = v * 10 + static_cast<uint32_t>(setting[i] - '0');
  }
  // A code whose first digits type a drink, or the hidden code's lead-up,
  // could never be typed in full.
  if (good) good = getdrink(v / 10)[0] == '!' && v != hidden_code / 10;
  if (!good) {
    // Names the rules but no number of its own: the refused value could be
    // that very number.
    std::fprintf(stderr,
                 "quaffomat: QUAFFOMAT_OPERATOR_CODE is not a usable operator code: it must be "
                 "four digits, the first not 0, neither beginning with a drink code nor "
                 "leading up to the hidden code\n");
    return false;
  }
  *code = v;
  return true;
}

optionsresult parseoptions(int argc, char **argv, plat::config *cfg) {
  *cfg = plat::config{};
  bool headless = false, windowonly = false;
  const char *headlessonly = nullptr;
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    auto value = [&](const char **out) {
      if (i + 1 >= argc) return fail("missing value after", a), false;
      *out = argv[++i];
      return true;
    };
    const char *v = nullptr;
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      return options_help;
    } else if (std::strcmp(a, "--headless") == 0) {
      headless = true;
    } else if (std::strcmp(a, "--fullscreen") == 0) {
      cfg->fullscreen = true;
      windowonly = true;
    } else if (std::strcmp(a, "--no-mouse") == 0) {
      cfg->no_mouse = true;
      headlessonly = a;
    } else if (std::strcmp(a, "--scale") == 0) {
      if (!value(&v)) return options_error;
      if (!whole(v, 1, 16, &cfg->scale))
        return fail("--scale takes a whole number from 1 to 16, not", v), options_error;
      windowonly = true;
    } else if (std::strcmp(a, "--script") == 0) {
      if (!value(&v)) return options_error;
      if (*v == 0) return fail("--script needs a file name", nullptr), options_error;
      cfg->script_path = v;
      headlessonly = a;
    } else if (std::strcmp(a, "--trace") == 0) {
      if (!value(&v)) return options_error;
      if (*v == 0) return fail("--trace needs a file name", nullptr), options_error;
      cfg->trace_path = v;
    } else if (std::strcmp(a, "--wav") == 0) {
      if (!value(&v)) return options_error;
      if (*v == 0) return fail("--wav needs a file name", nullptr), options_error;
      cfg->wav_path = v;
      headlessonly = a;
    } else if (std::strcmp(a, "--clock") == 0) {
      if (!value(&v)) return options_error;
      cfg->clock_seconds = plat::parse_time_of_day(v);
      if (cfg->clock_seconds < 0)
        return fail("--clock takes a time of day HH:MM or HH:MM:SS, not", v), options_error;
      headlessonly = a;
    } else {
      return fail("unknown option", a), options_error;
    }
  }
  if (headless && windowonly)
    return fail("--scale and --fullscreen are for the window, not --headless", nullptr),
           options_error;
  if (!headless && headlessonly != nullptr)
    return fail("this option needs --headless", headlessonly), options_error;
  cfg->backend = headless ? plat::backend_kind::headless : plat::backend_kind::window;
  return options_run;
}
