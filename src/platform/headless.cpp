// PLATFORM: headless — the screen in memory, virtual time, input from a script.
// LIMITATIONS: nothing is shown and nothing sounds (the speaker can be captured
// to a WAV file); time passes only through delay() and pace() (400 us a pass),
// so a run is the same every time. The pointer is wherever the script put it.
// DEPENDENCIES: zlib (for screenshots), through png.cpp.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/png.h"
#include "platform/script.h"
#include "platform/synth.h"

namespace plat::detail {

namespace {

constexpr int64_t pass_us = 1000000 / passes_per_second;

struct speaker_change {
  int64_t at_us;
  unsigned hz;
};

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

  const char *wav_path = nullptr;
  std::vector<speaker_change> speaker_changes;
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

// Why a capture (a screenshot or the sound file) could not be written to
// path, or null when its folder is there to write in.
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
  h = headless_state{};
  h.no_mouse = cfg.no_mouse;
  h.clock_base_us = local_time_of_day_base(cfg.clock_seconds);
  h.wav_path = cfg.wav_path;
  // The sound file is written at the end: a run that could not keep it
  // would be lost, so its folder is checked before anything runs.
  if (h.wav_path != nullptr) {
    if (const char *why = capture_problem(h.wav_path)) {
      std::fprintf(stderr, "quaffomat: cannot write the sound file %s: %s\n", h.wav_path, why);
      h.wav_path = nullptr;
      return 2;
    }
  }
  std::string text;
  if (cfg.script_text != nullptr) {
    text = cfg.script_text;
  } else if (cfg.script_path == nullptr) {
    return 0;
  } else if (!read_script(cfg.script_path, &text)) {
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
  h.commands = std::move(p.commands);
  h.done = h.commands.empty();
  return 0;
}

void screenshot(const script::command &c) {
  std::vector<uint8_t> rgb(static_cast<size_t>(screen_width) * screen_height * 3);
  screen_rgb(rgb.data());
  if (!write_png(c.file.c_str(), rgb.data(), screen_width, screen_height)) {
    std::fprintf(stderr, "script line %d: cannot write the screenshot %s: %s\n", c.line,
                 c.file.c_str(), std::strerror(errno));
    std::exit(2);
  }
}

// Begins commands[next]: sets the pointer, or does the whole of an instant
// command. False when the command is already over.
bool begin(const script::command &c) {
  h.begun_us = h.now_us;
  h.passes_run = 0;
  switch (c.kind) {
    case script::op::press:
    case script::op::release:
      h.buttons = c.kind == script::op::press ? 1 : 0;
      [[fallthrough]];
    case script::op::move:
      h.x = static_cast<int16_t>(c.x);
      h.y = static_cast<int16_t>(c.y);
      return true;
    case script::op::passes:
    case script::op::wait:
      return true;
    case script::op::clock:
      set_time_of_day(static_cast<int>(c.count));
      return false;
    case script::op::screenshot:
      screenshot(c);
      return false;
  }
  return false;
}

bool over(const script::command &c) {
  switch (c.kind) {
    case script::op::passes:
      return h.passes_run >= c.count;
    case script::op::wait:
      return h.now_us - h.begun_us >= c.count * 1000;
    default:
      return h.passes_run >= 1;
  }
}

// One reading of the mouse is one pass of the loop: the command under way ends
// once the passes it needs have returned, and the next one begins at once.
void advance_script() {
  while (h.next < h.commands.size()) {
    const script::command &c = h.commands[h.next];
    if (!h.begun) {
      if (!begin(c)) {
        h.next++;
        continue;
      }
      h.begun = true;
    }
    if (!over(c)) {
      h.passes_run++;
      return;
    }
    h.begun = false;
    h.next++;
  }
  h.done = true;
}

// The speaker's output over the whole run, rendered in virtual time.
void write_wav() {
  int64_t total = h.now_us * audio_rate / 1000000;
  FILE *f = std::fopen(h.wav_path, "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "quaffomat: cannot write the sound file %s: %s\n", h.wav_path,
                 std::strerror(errno));
    return;
  }
  uint32_t data_bytes = static_cast<uint32_t>(total * 2);
  uint8_t header[44];
  auto put = [&](int at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::memcpy(header, "RIFF", 4);
  put(4, 36 + data_bytes, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  put(16, 16, 4);              // format chunk size
  put(20, 1, 2);               // PCM
  put(22, 1, 2);               // mono
  put(24, audio_rate, 4);      // samples a second
  put(28, audio_rate * 2, 4);  // bytes a second
  put(32, 2, 2);               // bytes a sample
  put(34, 16, 2);              // bits a sample
  std::memcpy(header + 36, "data", 4);
  put(40, data_bytes, 4);
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;

  synth s;
  int16_t samples[4096];
  int64_t at = 0;
  unsigned hz = 0;
  size_t change = 0;
  while (ok && at < total) {
    while (change < h.speaker_changes.size() &&
           h.speaker_changes[change].at_us * audio_rate / 1000000 <= at)
      hz = h.speaker_changes[change++].hz;
    int64_t until = total;
    if (change < h.speaker_changes.size())
      until = h.speaker_changes[change].at_us * audio_rate / 1000000;
    int count = static_cast<int>(std::min<int64_t>(until - at, 4096));
    synth_render(&s, hz, samples, count);
    ok = std::fwrite(samples, 2, count, f) == static_cast<size_t>(count);
    at += count;
  }
  if (std::fclose(f) != 0) ok = false;
  if (!ok)
    std::fprintf(stderr, "quaffomat: cannot write the sound file %s: %s\n", h.wav_path,
                 std::strerror(errno));
}

void open_screen() {}
void close_screen() {}

void finish() {
  if (h.wav_path != nullptr) write_wav();
  h.wav_path = nullptr;
}

bool closed() { return h.done; }
void delay(unsigned ms) { h.now_us += static_cast<int64_t>(ms) * 1000; }
void pace() { h.now_us += pass_us; }
int64_t elapsed_us() { return h.now_us; }
int64_t local_us() { return h.clock_base_us + h.now_us; }

void speaker(unsigned hz) {
  if (h.wav_path != nullptr) h.speaker_changes.push_back({h.now_us, hz});
}

int16_t mouse_reset() { return h.no_mouse ? 0 : -1; }

void mouse_state(uint16_t *buttons, int16_t *x, int16_t *y) {
  advance_script();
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
