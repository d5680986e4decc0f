// Starting the headless backend inside the test's own process as the program
// starts it: the machine's buttons for a script's `push`, a fixed clock.
// Header only, so that the fuzz targets, which build the soak check alone,
// start it the same way.
//
//   ASSERT_EQ(start_headless({.script_text = "push On\n"}), 0);
#pragma once

#include "app/machine.h"
#include "app/startup.h"
#include "platform/platform.h"

namespace testsupport {

// The time of day the virtual clock starts at unless a test says otherwise.
constexpr int noon = 12 * 3600;

// What a run is given; the rest is as the program's own defaults.
struct headless_setup {
  const char *script_text = nullptr;  // the script itself
  const char *script_path = nullptr;  // or its file; neither: an empty script
  const char *trace_path = nullptr;
  const char *wav_path = nullptr;
  int clock_seconds = noon;
  bool no_mouse = false;
};

// Ends the run the process had before, if any (plat::finish), and starts the
// headless backend; returns what plat::start returns (0: the machine may run).
inline int start_headless(const headless_setup &setup) {
  static plat::button_spot spots[AmountOfButtons];
  plat::finish();
  plat::config cfg;
  cfg.backend = plat::backend_kind::headless;
  cfg.script_text = setup.script_text;
  cfg.script_path = setup.script_path;
  cfg.trace_path = setup.trace_path;
  cfg.wav_path = setup.wav_path;
  cfg.clock_seconds = setup.clock_seconds;
  cfg.no_mouse = setup.no_mouse;
  describemachine(&cfg, spots, nullptr);
  return plat::start(cfg);
}

}  // namespace testsupport
