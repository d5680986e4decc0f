// The platform's common half: picks the backend, keeps the mouse driver's
// hide count and the clock's offset, writes the trace and feeds the captures.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/backend.h"
#include "platform/capture.h"
#include "platform/files.h"
#include "platform/record.h"
#include "platform/testhooks.h"
#include "platform/text.h"

namespace plat {

namespace {

#if QUAFFOMAT_WITH_BROWSER
const detail::backend *active = &detail::browser_backend;
#else
const detail::backend *active = &detail::headless_backend;
#endif
bool tracing = false;
detail::outfile trace_file;
bool lost = false;              // a file of the run could not be written: the run ends
bool key_capture_lost = false;  // a capture asked for by a key could not be written
// What a delay or a pass must see to: one test for both when neither is due.
enum : unsigned { picture_fed_bit = 1, trace_unflushed_bit = 2 };
unsigned attention = 0;
int hide_count = -1;
int64_t clock_offset_s = 0;  // what stime() moved the clock by
bool sounding = false;
uint32_t idle_hint = 0;  // what the loop last said of the passes to come
delay_watcher watcher = nullptr;
void *watcher_context = nullptr;
bool signal_seen = false;  // the recording has noted when the run saw the signal

// The backend of this kind, or null when this build has none.
const detail::backend *backend_of(backend_kind kind) {
  switch (kind) {
    case backend_kind::headless:
#if QUAFFOMAT_WITH_BROWSER
      return nullptr;
#else
      return &detail::headless_backend;
#endif
    case backend_kind::window:
#if QUAFFOMAT_WITH_WINDOW
      return &detail::window_backend;
#else
      return nullptr;
#endif
    case backend_kind::browser:
#if QUAFFOMAT_WITH_BROWSER
      return &detail::browser_backend;
#else
      return nullptr;
#endif
  }
  return nullptr;
}

// Whether events are traced: to the trace file, or to a backend that takes them.
bool tracing_events() { return tracing || active->traced != nullptr; }

// One event, stamped with the time: to the trace file when one is open, and to
// the backend when it takes events; message is the text of a message.
void trace_event(const char *event, const char *message) {
  detail::record_event();
  if (!tracing_events()) return;
  char stamp[32];
  int n = std::snprintf(stamp, sizeof stamp, "%lld ",
                        static_cast<long long>(active->elapsed_us() / 1000));
  if (tracing) {
    detail::outfile_write(&trace_file, stamp, static_cast<size_t>(n));
    detail::outfile_write(&trace_file, event, std::strlen(event));
    detail::outfile_write(&trace_file, "\n", 1);
    attention |= trace_unflushed_bit;
  }
  if (active->traced != nullptr) {
    char line[280];
    std::snprintf(line, sizeof line, "%s%s", stamp, event);
    active->traced(line, message);
  }
}

int64_t clock_seconds() {
  int64_t us = active->local_us();
  int64_t s = us / 1000000;
  if (us < 0 && us % 1000000 != 0) s--;
  return s + clock_offset_s;
}

// The clock's time of day in microseconds.
int64_t clock_day_us() {
  int64_t us = active->local_us() + clock_offset_s * 1000000;
  int64_t day_us = us % (86400LL * 1000000);
  return day_us < 0 ? day_us + 86400LL * 1000000 : day_us;
}

// What could be written of the trace stays; the run ends.
void trace_lost(const std::string &path, const std::string &why) {
  detail::say_cannot_write("trace file", path, why);
  if (tracing) {
    trace_file.created = false;
    detail::outfile_discard(&trace_file);
  }
  tracing = false;
  detail::write_failed();
}

// Every line traced so far goes to the file: once a pass or a delay, when
// there are any, so the file can be followed as the run goes.
void flush_trace() {
  attention &= ~trace_unflushed_bit;
  if (tracing && !detail::outfile_flush(&trace_file))
    trace_lost(trace_file.path, std::strerror(trace_file.error));
}

// A new picture for the picture capture, and the trace's new lines to its file.
void attend() {
  if (attention & picture_fed_bit) detail::capture_picture();
  if (attention & trace_unflushed_bit) flush_trace();
}

// Whether a signal has ended the run. The first time the run sees one, the
// recording notes when, so that its replay is signalled at the same moment.
bool signalled() {
  int sig = detail::stop_signal();
  if (sig == 0) return false;
  if (!signal_seen) {
    signal_seen = true;
    detail::record_signal(sig);
  }
  return true;
}

void close_trace() {
  if (!tracing) return;
  tracing = false;
  std::string path = trace_file.path, why;
  if (!detail::outfile_close(&trace_file, &why)) trace_lost(path, why);
}

}  // namespace

namespace detail {

void trace_line(const char *text) { trace_event(text, nullptr); }

void write_failed() { lost = true; }

void capture_failed() { key_capture_lost = true; }

void picture_fed(bool on) {
  attention = on ? attention | picture_fed_bit : attention & ~picture_fed_bit;
}

void set_time_of_day(int seconds) {
  int64_t now = clock_seconds();
  int64_t into_day = now % 86400;
  if (into_day < 0) into_day += 86400;
  clock_offset_s += seconds - into_day;
}

}  // namespace detail

bool has_backend(backend_kind kind) { return backend_of(kind) != nullptr; }

int start(const config &cfg) {
#if QUAFFOMAT_WITH_BROWSER
  // A page is the one place this build can show the machine.
  const detail::backend *chosen = backend_of(backend_kind::browser);
#else
  const detail::backend *chosen = backend_of(cfg.backend);
#endif
  if (chosen == nullptr) {
    std::fprintf(stderr,
                 "quaffomat: this build has no window (it was made without SDL2); run it with "
                 "--headless\n");
    return 2;
  }
  active = chosen;
  hide_count = -1;
  clock_offset_s = 0;
  sounding = false;
  idle_hint = 0;
  lost = false;
  key_capture_lost = false;
  if (tracing) detail::outfile_discard(&trace_file);
  tracing = false;
  attention &= ~trace_unflushed_bit;
  // The trace is opened but left as it is until the backend has found
  // nothing to refuse: it may name the script, or another file of the run.
  if (cfg.trace_path != nullptr) {
    std::string why;
    if (!detail::outfile_in_place(&trace_file, cfg.trace_path, &why)) {
      detail::say_cannot_write("trace file", cfg.trace_path, why);
      return 2;
    }
    tracing = true;
  }
  int status = detail::record_open(cfg);
  if (status != 0) {
    if (tracing) detail::outfile_discard(&trace_file);
    tracing = false;
    return status;
  }
  detail::catch_signals();
  signal_seen = false;
  status = active->start(cfg);
  if (status != 0) {
    detail::record_abandon();
    if (tracing) detail::outfile_discard(&trace_file);
    tracing = false;
    return status;
  }
  if (tracing) detail::outfile_empty(&trace_file);
  detail::record_begin(clock_day_us());
  return 0;
}

int finish() {
  int sig = detail::stop_signal();
  int recorded = detail::record_finish(sig);
  active->finish();
  detail::captures_finish();
  close_trace();
  if (lost || key_capture_lost) return 1;
  return sig != 0 ? 128 + sig : recorded;
}

bool closed() { return signalled() || lost || active->closed(); }

void initgraph(int *driver, int *mode, const char *path) {
  (void)driver;
  (void)mode;
  (void)path;
  detail::screen_reset();
  active->open_screen();
}

void closegraph() {
  nosound();
  active->close_screen();
}

void sound(unsigned hz) {
  char line[32];
  std::snprintf(line, sizeof line, "tone %u", hz);
  detail::trace_line(line);
  sounding = hz != 0;
  detail::capture_speaker(hz);
  active->speaker(hz);
}

void nosound() {
  if (sounding) detail::trace_line("tone off");
  sounding = false;
  detail::capture_speaker(0);
  active->speaker(0);
}

void delay(unsigned ms) {
  if (watcher != nullptr) watcher(watcher_context, ms);
  if (attention != 0) attend();
  if (signalled() || lost) return;
  int64_t start_us = active->elapsed_us();
  active->delay(ms);
  if (detail::stop_signal() == 0) {
    detail::record_delay(ms);
  } else if (!signal_seen) {
    // The signal cut the delay short, or came as it ended.
    signal_seen = true;
    detail::record_signal_in_delay(detail::stop_signal(), ms, active->elapsed_us() - start_us);
  }
}

void watch_delays(delay_watcher fn, void *context) {
  watcher = fn;
  watcher_context = context;
}

void gettime(struct time *t) {
  // The clock counts local time as if it were UTC, so the time of day is the
  // count modulo one day: no calendar work on the loop's every pass.
  int64_t day_us = clock_day_us();
  detail::record_clock_read(day_us, false);
  int64_t s = day_us / 1000000;
  t->ti_hour = static_cast<uint8_t>(s / 3600);
  t->ti_min = static_cast<uint8_t>(s / 60 % 60);
  t->ti_sec = static_cast<uint8_t>(s % 60);
  t->ti_hund = static_cast<uint8_t>(day_us % 1000000 / 10000);
}

int32_t time(int32_t *t) {
  detail::record_clock_read(clock_day_us(), true);
  int32_t now = static_cast<int32_t>(clock_seconds());
  if (t != nullptr) *t = now;
  return now;
}

int stime(const int32_t *t) {
  int64_t now = clock_seconds();
  clock_offset_s += static_cast<int64_t>(*t) - now;
  detail::record_stime(*t);
  std::time_t s = static_cast<std::time_t>(*t);
  std::tm parts{};
  gmtime_r(&s, &parts);
  char line[32];
  std::snprintf(line, sizeof line, "clock %02d:%02d:%02d", parts.tm_hour, parts.tm_min,
                parts.tm_sec);
  detail::trace_line(line);
  return 0;
}

int16_t mouse_reset() {
  bool was_visible = hide_count == 0;
  hide_count = -1;
  if (was_visible) active->cursor(false);
  return active->mouse_reset();
}

void mouse_show() {
  if (hide_count < 0) {
    hide_count++;
    if (hide_count == 0) active->cursor(true);
  }
}

void mouse_hide() {
  hide_count--;
  if (hide_count == -1) active->cursor(false);
}

int mouse_hide_count() { return hide_count; }

void mouse_state(uint16_t *buttons, int16_t *x, int16_t *y) {
  active->mouse_state(buttons, x, y);
  detail::record_reading(*buttons, *x, *y);
}

void pace() {
  detail::record_pace();
  if (attention != 0) attend();
  active->pace();
}

void idle_passes(uint32_t passes) { idle_hint = passes; }

namespace detail {

uint32_t take_idle_hint() {
  uint32_t passes = idle_hint;
  idle_hint = 0;
  return passes;
}

}  // namespace detail

void trace_button(int code) {
  char line[32];
  std::snprintf(line, sizeof line, "button %d", code);
  detail::trace_line(line);
}

void trace_message(const char *effect, const char *text) {
  if (!tracing_events()) return;
  char utf8[200];
  cp437_to_utf8(text, utf8, sizeof utf8);
  char line[240];
  std::snprintf(line, sizeof line, "%s \"%s\"", effect, utf8);
  trace_event(line, utf8);
}

int64_t elapsed_us() { return active->elapsed_us(); }

}  // namespace plat
