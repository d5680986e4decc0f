// PLATFORM: headless — the screen in memory, virtual time, input from a script.
// LIMITATIONS: nothing is shown and nothing sounds (the speaker and the picture
// can be captured to files); time passes only through delay() and pace() (400
// us a pass), so a run is the same every time. The pointer is wherever the
// script put it.
// DEPENDENCIES: none of its own; the captures' libraries are the platform's.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/capture.h"
#include "platform/files.h"
#include "platform/headless/script.h"
#include "platform/record.h"
#include "platform/text.h"

namespace plat::detail {

namespace {

struct headless_state {
  int64_t now_us = 0;         // virtual time since start
  int64_t clock_base_us = 0;  // local time at start, in the UTC-like scale
  bool no_mouse = false;
  uint16_t buttons = 0;
  int16_t x = 0, y = 0;
  bool done = true;  // the script has run out (or there is none)

  std::vector<script::command> commands;
  script::point digits[10] = {};
  size_t next = 0;         // the command under way, or the next to begin
  bool begun = false;      // commands[next] has begun
  int step = 0;            // of a command of several steps (type), the one under way
  int64_t begun_us = 0;    // when it (or its step) began
  int64_t passes_run = 0;  // passes it has run so far

  // The script's signals, in the order they come.
  struct alarm {
    int64_t at_us;
    int sig;
  };
  std::vector<alarm> alarms;
  size_t next_alarm = 0;
  int64_t alarm_us = INT64_MAX;  // when the next one comes
};

headless_state run;

// When the next of the script's signals comes; never when none is left.
int64_t next_alarm_us() {
  return run.next_alarm < run.alarms.size() ? run.alarms[run.next_alarm].at_us : INT64_MAX;
}

int64_t local_time_of_day_base(int clock_seconds) {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  int64_t local = static_cast<int64_t>(now) + parts.tm_gmtoff;
  if (clock_seconds < 0) return local * 1000000;
  int64_t midnight = local - (local % 86400);
  return (midnight + clock_seconds) * 1000000;
}

// How reading the script went.
enum class reading { read, unreadable, too_large, line_too_long, signalled };

// Waits until fd has bytes to read (or its end), or a signal has come: false
// then. A pipe or a terminal may keep the reading waiting for ever.
bool readable(int fd) {
  while (stop_signal() == 0) {
    pollfd wait[2] = {{fd, POLLIN, 0}, {stop_fd(), POLLIN, 0}};
    int n = poll(wait, stop_fd() >= 0 ? 2 : 1, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || wait[0].revents != 0) return stop_signal() == 0;
  }
  return false;
}

// The whole script file (or standard input for "-"), read no further than
// its limits allow: unreadable (errno says why), larger than
// max_script_bytes, with a line (*line) longer than max_line_bytes, or cut
// short by a signal.
reading read_script(const char *path, std::string *text, int *line) {
  bool from_stdin = std::strcmp(path, "-") == 0;
  // (not waiting in the open for a FIFO's writer: the reading waits instead)
  int fd = from_stdin ? 0 : open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return reading::unreadable;
  struct stat st {};
  reading result = reading::read;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_size > static_cast<off_t>(script::max_script_bytes))
    result = reading::too_large;
  size_t line_bytes = 0;
  *line = 1;
  char buf[65536];
  while (result == reading::read) {
    if (!readable(fd)) {
      result = reading::signalled;
      break;
    }
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      result = reading::unreadable;
      break;
    }
    if (n == 0) break;
    for (ssize_t i = 0; i < n && result == reading::read; i++) {
      if (buf[i] == '\n') {
        line_bytes = 0;
        ++*line;
      } else if (++line_bytes > script::max_line_bytes &&
                 (line_bytes > script::max_line_bytes + 1 || buf[i] != '\r')) {
        // (a '\r' just past the limit is not counted if a '\n' follows it)
        result = reading::line_too_long;
      }
    }
    if (text->size() + static_cast<size_t>(n) > script::max_script_bytes && result == reading::read)
      result = reading::too_large;
    text->append(buf, static_cast<size_t>(n));
  }
  if (result == reading::read && line_bytes > script::max_line_bytes)
    result = reading::line_too_long;  // its '\r' ended the text
  int saved = errno;
  if (!from_stdin) close(fd);
  errno = saved;
  return result;
}

// The script's text from cfg; 0, or the exit status after one line on stderr.
int script_text(const config &cfg, std::string *text) {
  if (cfg.script_text != nullptr) {
    *text = cfg.script_text;
    return 0;
  }
  if (cfg.script_path == nullptr) return 0;
  int line = 0;
  std::string path = printable(cfg.script_path);
  switch (read_script(cfg.script_path, text, &line)) {
    case reading::read:
      return 0;
    case reading::unreadable:
      std::fprintf(stderr, "quaffomat: cannot read the script %s: %s\n", path.c_str(),
                   std::strerror(errno));
      break;
    case reading::too_large:
      std::fprintf(stderr, "quaffomat: the script %s is larger than %zu MiB\n", path.c_str(),
                   script::max_script_bytes >> 20);
      break;
    case reading::line_too_long:
      std::fprintf(stderr, "script line %d: longer than %zu bytes\n", line, script::max_line_bytes);
      break;
    case reading::signalled:
      std::fprintf(
          stderr,
          "quaffomat: SIG%s came while the script was being read: the machine did not start\n",
          script::signal_name(stop_signal()));
      return 128 + stop_signal();
  }
  return 2;
}

// Every file the run reads and writes, each a file of its own.
bool files_of_the_run_apart(const config &cfg, const std::vector<script::command> &commands) {
  std::vector<named_file> files = files_of_the_options(cfg);
  for (const script::command &c : commands)
    if (c.kind == script::op::screenshot) files.push_back({c.text, "the screenshot", c.line, true});
  return files_apart(files);
}

int start(const config &cfg) {
  run = headless_state{};
  run.no_mouse = cfg.no_mouse;
  run.clock_base_us = local_time_of_day_base(cfg.clock_seconds);
  std::string text;
  if (int status = script_text(cfg, &text)) return status;
  script::parsed p = script::parse(text, cfg.spots, cfg.nspots);
  if (p.error_line != 0) {
    std::fprintf(stderr, "script line %d: %s\n", p.error_line, p.error.c_str());
    return 2;
  }
  if (!files_of_the_run_apart(cfg, p.commands)) return 2;
  for (const script::command &c : p.commands) {
    if (c.kind != script::op::screenshot) continue;
    if (const char *why = outfile_unwritable(c.text)) {
      std::fprintf(stderr, "script line %d: cannot write the screenshot %s: %s\n", c.line,
                   printable(c.text).c_str(), why);
      return 2;
    }
  }
  std::string why;
  if (cfg.wav_path != nullptr && !sound_capture_start(cfg.wav_path, &why)) {
    say_cannot_write("sound file", cfg.wav_path, why);
    return 2;
  }
  if (cfg.gif_path != nullptr && !picture_capture_start(cfg.gif_path, &why)) {
    say_cannot_write("GIF", cfg.gif_path, why);
    captures_discard();
    return 2;
  }
  for (const script::command &c : p.commands)
    if (c.kind == script::op::signal) run.alarms.push_back({c.count, c.sig});
  std::stable_sort(run.alarms.begin(), run.alarms.end(),
                   [](const auto &a, const auto &b) { return a.at_us < b.at_us; });
  run.alarm_us = next_alarm_us();
  std::copy(p.digits, p.digits + 10, run.digits);
  run.commands = std::move(p.commands);
  if (!run.commands.empty() && run.commands.front().kind == script::op::startclock)
    run.clock_base_us = local_time_of_day_base(static_cast<int>(run.commands.front().count));
  if (!run.commands.empty() && run.commands.back().kind == script::op::end) {
    const script::command &e = run.commands.back();
    expect_end(e.count, e.picture, e.line);
  }
  // Nothing but a recording's first and last line: a session of no pass.
  size_t first =
      !run.commands.empty() && run.commands.front().kind == script::op::startclock ? 1 : 0;
  run.done = first == run.commands.size() || run.commands[first].kind == script::op::end;
  return 0;
}

// Writes the picture; a screenshot that cannot be written ends the run.
bool screenshot(const script::command &c) {
  std::string why;
  if (save_screenshot(c.text.c_str(), &why)) return true;
  std::fprintf(stderr, "script line %d: cannot write the screenshot %s: %s\n", c.line,
               printable(c.text).c_str(), why.c_str());
  write_failed();
  return false;
}

// The pointer and the button for step of a type command: a press and a
// release of each digit's button in turn. False after the last.
bool type_step(const script::command &c, int step) {
  if (static_cast<size_t>(step) >= c.text.size() * 2) return false;
  script::point at = run.digits[c.text[step / 2] - '0'];
  run.buttons = step % 2 == 0 ? 1 : 0;
  run.x = static_cast<int16_t>(at.x);
  run.y = static_cast<int16_t>(at.y);
  return true;
}

// Begins commands[next]: sets the pointer, or does the whole of an instant
// command. False when the command is already over.
bool begin(const script::command &c) {
  run.begun_us = run.now_us;
  run.passes_run = 0;
  run.step = 0;
  switch (c.kind) {
    case script::op::press:
    case script::op::release:
      run.buttons = c.kind == script::op::press ? 1 : 0;
      [[fallthrough]];
    case script::op::move:
      run.x = static_cast<int16_t>(c.x);
      run.y = static_cast<int16_t>(c.y);
      return true;
    case script::op::passes:
    case script::op::wait:
      return true;
    case script::op::type:
      return type_step(c, 0);
    case script::op::clock:
      set_time_of_day(static_cast<int>(c.count));
      return false;
    case script::op::screenshot:
      if (!screenshot(c)) run.next = run.commands.size() - 1;  // the script goes no further
      return false;
    case script::op::startclock:  // taken at the start
    case script::op::end:         // the run ends once only this is left
    case script::op::signal:      // set for its time at the start
      return false;
  }
  return false;
}

bool over(const script::command &c) {
  switch (c.kind) {
    case script::op::passes:
      return run.passes_run >= c.count;
    case script::op::wait:
      return run.now_us - run.begun_us >= c.count * 1000;
    default:
      return run.passes_run >= 1;
  }
}

// A recording ends with the pass that takes its last reading: that of the
// last step of the command before its end line.
bool ends_recording(const script::command &c) {
  bool last =
      run.next + 1 < run.commands.size() && run.commands[run.next + 1].kind == script::op::end;
  if (!last || c.kind == script::op::wait) return false;
  return c.kind != script::op::type || static_cast<size_t>(run.step) + 1 >= c.text.size() * 2;
}

// One reading of the mouse is one pass of the loop: the command under way ends
// once the passes it needs have returned, and the next one begins at once.
void advance_script() {
  while (run.next < run.commands.size()) {
    const script::command &c = run.commands[run.next];
    if (!run.begun) {
      if (!begin(c)) {
        run.next++;
        continue;
      }
      run.begun = true;
    }
    if (!over(c)) {
      run.passes_run++;
      if (ends_recording(c) && over(c)) run.done = true;
      return;
    }
    if (c.kind == script::op::type && type_step(c, run.step + 1)) {
      run.step++;
      run.begun_us = run.now_us;
      run.passes_run = 1;
      if (ends_recording(c)) run.done = true;
      return;
    }
    run.begun = false;
    run.next++;
  }
  run.done = true;
}

void open_screen() {}
void close_screen() {}
// The captures it started end in the common code's finish().
void finish() {}

// The script's signals due by now.
void ring() {
  while (next_alarm_us() <= run.now_us) raise(run.alarms[run.next_alarm++].sig);
  run.alarm_us = next_alarm_us();
}

bool closed() { return run.done; }
// A signal that comes during a delay cuts it short, as it wakes a real one.
void delay(unsigned ms) {
  int64_t end = run.now_us + static_cast<int64_t>(ms) * 1000;
  if (run.alarm_us <= end) {
    run.now_us = std::max(run.now_us, run.alarm_us);
    ring();
    return;
  }
  run.now_us = end;
}

void pace() {
  run.now_us += pass_us;
  if (run.alarm_us <= run.now_us) ring();
}
int64_t elapsed_us() { return run.now_us; }
int64_t local_us() { return run.clock_base_us + run.now_us; }

void speaker(unsigned) {}

int16_t mouse_reset() { return run.no_mouse ? 0 : -1; }

void mouse_state(uint16_t *buttons, int16_t *x, int16_t *y) {
  advance_script();
  *buttons = run.buttons;
  *x = run.x;
  *y = run.y;
}

void cursor(bool) {}

}  // namespace

const backend headless_backend = {
    .name = "headless",
    .start = start,
    .open_screen = open_screen,
    .close_screen = close_screen,
    .finish = finish,
    .closed = closed,
    .delay = delay,
    .pace = pace,
    .elapsed_us = elapsed_us,
    .local_us = local_us,
    .speaker = speaker,
    .mouse_reset = mouse_reset,
    .mouse_state = mouse_state,
    .cursor = cursor,
};

}  // namespace plat::detail
