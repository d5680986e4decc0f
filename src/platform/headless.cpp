// PLATFORM: headless — the screen in memory, virtual time, input from a script.
// LIMITATIONS: nothing is shown and nothing sounds; time passes only through
// delay() and pace() (400 us a pass), so a run is the same every time.
// DEPENDENCIES: none beyond the C++ library.
#include <cstdio>
#include <ctime>

#include "backend.h"

namespace plat::detail {

namespace {

constexpr int64_t pass_us = 1000000 / passes_per_second;

struct headless_state {
  int64_t now_us = 0;         // virtual time since start
  int64_t clock_base_us = 0;  // local time at start, in the UTC-like scale
  bool no_mouse = false;
  uint16_t buttons = 0;
  int16_t x = 0, y = 0;
  bool done = false;
};

headless_state h;

int64_t local_time_of_day_base(int clock_seconds) {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  int64_t local = static_cast<int64_t>(now) + parts.tm_gmtoff;
  if (clock_seconds < 0) return local * 1000000;
  int64_t midnight = local - (local % 86400);
  return (midnight + clock_seconds) * 1000000;
}

int start(const config &cfg) {
  h = headless_state{};
  h.no_mouse = cfg.no_mouse;
  h.clock_base_us = local_time_of_day_base(cfg.clock_seconds);
  return 0;
}

void open_screen() {}
void close_screen() {}
void finish() {}
bool closed() { return true; }  // no script yet: the run ends after start-up
void delay(unsigned ms) { h.now_us += static_cast<int64_t>(ms) * 1000; }
void pace() { h.now_us += pass_us; }
int64_t elapsed_us() { return h.now_us; }
int64_t local_us() { return h.clock_base_us + h.now_us; }
void speaker(unsigned) {}
int16_t mouse_reset() { return h.no_mouse ? 0 : -1; }

void mouse_state(uint16_t *buttons, int16_t *x, int16_t *y) {
  *buttons = h.buttons;
  *x = h.x;
  *y = h.y;
}

void cursor(bool) {}

}  // namespace

const backend headless_backend = {"headless", start,       open_screen, close_screen, finish,
                                  closed,     delay,       pace,        elapsed_us,   local_us,
                                  speaker,    mouse_reset, mouse_state, cursor};

}  // namespace plat::detail
