// PLATFORM: headless — the screen in memory, virtual time, input from a script.
// LIMITATIONS: nothing is shown and nothing sounds (the speaker and the picture
// can be captured to files); time passes only through delay() and pace() (400
// us a pass), so a run is the same every time. The pointer is wherever the
// script put it.
// DEPENDENCIES: none of its own; the captures' libraries are the platform's.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/capture.h"
#include "platform/headless/script.h"
#include "platform/record.h"

namespace plat::detail {

namespace {

constexpr int64_t pass_us = 1000000 / passes_per_second;

struct headless_state {
  int64_t now_us = 0;         // virtual time since start
  int64_t clock_base_us = 0;  // local time at start, in the UTC-like scale
  bool no_mouse = false;
  uint16_t buttons = 0;
  int16_t x = 0, y = 0;
  bool done = true;  // the script has run out (or there is none)

  std::vector<script::command> commands;
  size_t next = 0;         // the command under way, or the next to begin
  bool begun = false;      // commands[next] has begun
  int64_t begun_us = 0;    // when it began
  int64_t passes_run = 0;  // passes it has run so far
};

headless_state run;

int64_t local_time_of_day_base(int clock_seconds) {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  int64_t local = static_cast<int64_t>(now) + parts.tm_gmtoff;
  if (clock_seconds < 0) return local * 1000000;
  int64_t midnight = local - (local % 86400);
  return (midnight + clock_seconds) * 1000000;
}

// The whole script file (or standard input for "-"); false when unreadable.
bool read_script(const char *path, std::string *text) {
  bool from_stdin = std::strcmp(path, "-") == 0;
  FILE *f = from_stdin ? stdin : std::fopen(path, "rb");
  if (f == nullptr) return false;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  bool ok = std::ferror(f) == 0;
  if (!from_stdin) std::fclose(f);
  if (!ok && errno == 0) errno = EIO;
  return ok;
}

// Why a screenshot could not be written to path, or null when its folder is
// there to write in.
const char *capture_problem(const std::string &path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "no such folder";
  if (access(folder.c_str(), W_OK) != 0) return "its folder is not writable";
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "it is a folder";
  return nullptr;
}

int start(const config &cfg) {
  run = headless_state{};
  run.no_mouse = cfg.no_mouse;
  run.clock_base_us = local_time_of_day_base(cfg.clock_seconds);
  std::string text;
  if (cfg.script_text != nullptr) {
    text = cfg.script_text;
  } else if (cfg.script_path != nullptr && !read_script(cfg.script_path, &text)) {
    std::fprintf(stderr, "quaffomat: cannot read the script %s: %s\n", cfg.script_path,
                 std::strerror(errno));
    return 2;
  }
  script::parsed p = script::parse(text, cfg.spots, cfg.nspots);
  if (p.error_line != 0) {
    std::fprintf(stderr, "script line %d: %s\n", p.error_line, p.error.c_str());
    return 2;
  }
  for (const script::command &c : p.commands) {
    if (c.kind != script::op::screenshot) continue;
    if (const char *why = capture_problem(c.file)) {
      std::fprintf(stderr, "script line %d: cannot write the screenshot %s: %s\n", c.line,
                   c.file.c_str(), why);
      return 2;
    }
  }
  // The captures are opened, the files themselves, before anything runs.
  std::string why;
  if (cfg.wav_path != nullptr && !sound_capture_start(cfg.wav_path, &why)) {
    std::fprintf(stderr, "quaffomat: cannot write the sound file %s: %s\n", cfg.wav_path,
                 why.c_str());
    return 2;
  }
  if (cfg.gif_path != nullptr && !picture_capture_start(cfg.gif_path, &why)) {
    std::fprintf(stderr, "quaffomat: cannot write the GIF %s: %s\n", cfg.gif_path, why.c_str());
    captures_discard();
    return 2;
  }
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
  if (save_screenshot(c.file.c_str(), &why)) return true;
  std::fprintf(stderr, "script line %d: cannot write the screenshot %s: %s\n", c.line,
               c.file.c_str(), why.c_str());
  write_failed();
  return false;
}

// Begins commands[next]: sets the pointer, or does the whole of an instant
// command. False when the command is already over.
bool begin(const script::command &c) {
  run.begun_us = run.now_us;
  run.passes_run = 0;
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
    case script::op::clock:
      set_time_of_day(static_cast<int>(c.count));
      return false;
    case script::op::screenshot:
      if (!screenshot(c)) run.next = run.commands.size() - 1;  // the script goes no further
      return false;
    case script::op::startclock:  // taken at the start
    case script::op::end:         // the run ends once only this is left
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
      // A recording ends with the pass that took its last reading.
      bool last =
          run.next + 1 < run.commands.size() && run.commands[run.next + 1].kind == script::op::end;
      if (last && c.kind != script::op::wait && over(c)) run.done = true;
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

bool closed() { return run.done; }
void delay(unsigned ms) { run.now_us += static_cast<int64_t>(ms) * 1000; }
void pace() { run.now_us += pass_us; }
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
