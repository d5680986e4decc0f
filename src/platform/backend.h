// What each backend supplies to the platform's common code, and what the
// common code offers the backends. Machine code never includes this file.
//
// A backend is a folder of its own (window/, headless/, browser/) holding one
// table of this type at the end of its main file, filled with designated
// initialisers from functions of the same names: `.delay = delay` in
// window/window.cpp is the window's delay(). The common code (platform.cpp)
// calls the table of the backend that start() chose, and only through it.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/testhooks.h"

namespace plat::detail {

// How long one pass of the loop lasts on the backends' schedules.
constexpr int64_t pass_us = 1000000 / passes_per_second;

struct backend {
  const char *name;
  // Everything that can fail before the machine runs; 0 or an exit status.
  int (*start)(const config &cfg);
  void (*open_screen)();   // initgraph: the screen exists from now on
  void (*close_screen)();  // closegraph
  void (*finish)();        // end of the program: flush captures
  bool (*closed)();
  void (*delay)(unsigned ms);
  void (*pace)();
  // Microseconds since start(): stamps the trace and places speaker changes.
  int64_t (*elapsed_us)();
  // The local date and time in microseconds, counted as if local time were
  // UTC (so that gmtime() of it gives the local time of day).
  int64_t (*local_us)();
  void (*speaker)(unsigned hz);  // 0 = silence; takes effect at elapsed_us()
  int16_t (*mouse_reset)();
  void (*mouse_state)(uint16_t *buttons, int16_t *x, int16_t *y);
  void (*cursor)(bool visible);  // the hide count has crossed 0
  // Null, or where each event goes as it is recorded, trace file or not: the
  // line as the trace writes it (time stamp first) and, for a message, the
  // text shown in UTF-8 (null for other events).
  void (*traced)(const char *line, const char *message) = nullptr;
};

// The backends this build has: the headless one, and the window when the
// build has SDL2 (QUAFFOMAT_WITH_WINDOW); a build for the web has only the
// browser (QUAFFOMAT_WITH_BROWSER).
extern const backend headless_backend;
extern const backend window_backend;
extern const backend browser_backend;

// What the loop said with idle_passes() after the last pass (0 when it said
// nothing since the last call): the passes to come that cannot act by themselves.
uint32_t take_idle_hint();

// Resets the screen to colour 0, the default palette and drawing state.
void screen_reset();

// What was drawn since forget_changed_rows(), for a backend that shows only
// that and has asked with note_changed_rows() (the drawing notes nothing
// otherwise): the rows top..bottom (none when top > bottom), and in each row
// y of them the columns left[y]..right[y] (none when left[y] > right[y]).
// After a palette change or a new screen every pixel shows anew: then left
// and right are null and the rows are all 480, whole.
struct screen_changes {
  int top, bottom;
  const int16_t *left, *right;
};
void note_changed_rows();
screen_changes changed_rows();
void forget_changed_rows();

// Writes one trace line "<ms> <text>" when a trace is open.
void trace_line(const char *text);

// A file of the run could not be written, and its line on stderr is out: the
// run ends as after QUIT!! (delay() returns at once from now on) and the
// program ends with exit status 1.
void write_failed();
// A capture the person asked for while the machine runs (a capture key of the
// window) could not be written, and its line on stderr is out: the machine
// runs on, and the program ends with exit status 1.
void capture_failed();

// Signals: SIGTERM, SIGINT and SIGHUP end the run as QUIT!! does. start()
// catches them; from the first on, closed() is true and delay() returns at
// once; a second one ends the process at once. A backend that blocks in a
// wait watches stop_fd(), which becomes readable when a signal comes.
void catch_signals();
int stop_signal();  // the signal that asked the run to end; 0 while none has
int stop_fd();

// Moves the clock that gettime() shows to seconds past midnight, keeping its
// date; unlike stime() it is not traced (the headless script's `clock`).
void set_time_of_day(int seconds);

}  // namespace plat::detail
