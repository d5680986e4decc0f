// The session as a script that replays it, and the check of a replay against
// its recording's last line.
#include "platform/record.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/scriptwords.h"

namespace plat::detail {

namespace {

constexpr int64_t day_s = 86400;
constexpr int64_t second_us = 1000000;

int64_t modulo(int64_t v, int64_t m) {
  int64_t r = v % m;
  return r < 0 ? r + m : r;
}

int64_t floor_div(int64_t v, int64_t d) { return v / d - (v % d != 0 && (v < 0) != (d < 0)); }

// One mouse reading as the machine keeps it: the left button and the pointer.
struct pointer {
  uint8_t left = 0;
  int16_t x = 0, y = 0;
};

// The replay's virtual clock, as the headless backend will keep it: `now_us`
// of virtual time since the start, and an offset in whole seconds, so that
// the replay's second of the day is offset + now_us / 1 s. The sub-second
// phase is the virtual time's own; neither `clock` nor stime() changes it.
struct replay_clock {
  int64_t now_us = 0;
  int64_t offset_s = 0;

  int64_t whole_seconds() const { return floor_div(now_us, second_us); }
  int64_t second_of_day() const { return modulo(offset_s + whole_seconds(), day_s); }
};

// What can still be chosen about the clock between two mouse readings: the
// replay can be given a `clock` line only where the script's commands begin,
// at a reading, so every clock read up to the next reading depends on the one
// offset chosen there. Each read narrows the offsets that show what the
// session saw to [lo, hi].
struct clock_span {
  bool first = true;          // before the first reading: the offset is startclock's
  int64_t offset_before = 0;  // the offset the replay would carry on with
  int64_t chosen = 0;         // the offset chosen for this span
  int64_t reading_us = 0;     // the replay's virtual time at the reading
  bool narrowed = false;
  int64_t lo = 0, hi = 0;
  bool clock_set = false;  // stime() has set the clock since the reading
  bool unmatched = false;  // a read the replay cannot show as it was
};

struct recorder {
  bool writing = false;    // a recording is open and nothing has failed
  outfile file;            // written as it goes, like the trace
  bool unflushed = false;  // lines written since the last flush

  replay_clock replay;
  clock_span span;
  int64_t passes = 0;  // mouse readings so far

  bool have_reading = false;  // a reading waits for its span to end
  pointer reading;            // that reading
  pointer last;               // the replay's pointer after the lines written
  int64_t run = 0;            // passes with the pointer unchanged, not written yet
  bool event = false;         // the trace told of something since the last reading

  int sig = 0;  // the signal the run saw, and when (replay time)
  int64_t sig_us = 0;

  bool expecting = false;  // the script ends with a recording's last line
  int64_t want_passes = 0;
  uint64_t want_picture = 0;
  int want_line = 0;
};

recorder rec;

// What could be written stays; the run ends as after a failed trace.
void write_failure(const std::string &why) {
  say_cannot_write("recording", rec.file.path, why);
  rec.file.created = false;
  outfile_discard(&rec.file);
  rec.writing = false;
  write_failed();
}

// One line of the recording.
__attribute__((format(printf, 1, 2))) void put(const char *format, ...) {
  if (!rec.writing) return;
  char line[128];
  std::va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  outfile_write(&rec.file, line, std::strlen(line));
  rec.unflushed = true;
}

void flush() {
  if (!rec.writing || !rec.unflushed) return;
  rec.unflushed = false;
  if (!outfile_flush(&rec.file)) write_failure(std::strerror(rec.file.error));
}

void put_time(const char *command, int64_t second_of_day) {
  put("%s %02d:%02d:%02d\n", command, static_cast<int>(second_of_day / 3600),
      static_cast<int>(second_of_day / 60 % 60), static_cast<int>(second_of_day % 60));
}

// The passes with the pointer unchanged, before a line that changes something.
void put_run() {
  while (rec.run > 0) {
    int64_t n = rec.run < script::max_count ? rec.run : script::max_count;
    put("passes %lld\n", static_cast<long long>(n));
    rec.run -= n;
  }
}

void begin_span() {
  clock_span &s = rec.span;
  bool first = !rec.have_reading;
  rec.replay.offset_s = modulo(rec.replay.offset_s, day_s);
  s = clock_span{};
  s.first = first;
  s.offset_before = rec.replay.offset_s;
  s.chosen = rec.replay.offset_s;
  s.reading_us = rec.replay.now_us;
}

// The lines of the span that ends: the clock it needs, then its reading.
void end_span() {
  const clock_span &s = rec.span;
  int64_t reading_second = floor_div(s.reading_us, second_us);
  if (s.first) {
    put_time("startclock", modulo(s.chosen + reading_second, day_s));
  } else if (modulo(s.chosen - s.offset_before, day_s) != 0) {
    put_run();
    put_time("clock", modulo(s.chosen + reading_second, day_s));
  }
  if (s.unmatched) {
    put_run();
    put("# in the next pass the replay's clock may show another time than the session's did\n");
  }
  if (rec.have_reading) {
    const pointer &p = rec.reading;
    if (p.left != rec.last.left) {
      put_run();
      put("%s %d %d\n", p.left != 0 ? "press" : "release", p.x, p.y);
    } else if (p.x != rec.last.x || p.y != rec.last.y) {
      put_run();
      put("move %d %d\n", p.x, p.y);
    } else if (++rec.run == script::max_count || rec.event) {
      put_run();
    }
    rec.last = p;
  }
  rec.event = false;
  flush();
}

// [lo, lo + width] moved by whole days to lie nearest to near.
int64_t nearest_day(int64_t lo, int64_t near) {
  return lo + day_s * floor_div(near - lo + day_s / 2, day_s);
}

// The session read second_of_day (to the minute, or to the second): the span
// keeps or finds an offset that makes the replay read the same.
void narrow(int64_t second_of_day, bool seconds) {
  clock_span &s = rec.span;
  int64_t shown = rec.replay.second_of_day();
  bool same = seconds ? shown == second_of_day : shown / 60 == second_of_day / 60;
  if (s.clock_set) {
    // stime() has fixed the clock for the rest of the span.
    if (!same) s.unmatched = true;
    return;
  }
  int64_t whole = rec.replay.whole_seconds();
  int64_t lo = (seconds ? second_of_day : second_of_day / 60 * 60) - whole;
  int64_t width = seconds ? 0 : 59;
  lo = nearest_day(lo, s.narrowed ? s.lo : s.chosen);
  int64_t hi = lo + width;
  int64_t target = nearest_day(second_of_day - whole, lo);
  if (s.narrowed && (hi < s.lo || lo > s.hi)) {
    s.unmatched = true;  // no offset shows both reads as they were: the latest wins
  } else if (s.narrowed) {
    lo = lo > s.lo ? lo : s.lo;
    hi = hi < s.hi ? hi : s.hi;
  }
  s.narrowed = true;
  s.lo = lo;
  s.hi = hi;
  if (same) {
    s.chosen = nearest_day(s.chosen, lo);
    return;
  }
  s.chosen = target < lo ? lo : target > hi ? hi : target;
  rec.replay.offset_s = s.chosen;
}

}  // namespace

int record_open(const config &cfg) {
  if (rec.writing) outfile_discard(&rec.file);
  rec = recorder{};
  if (cfg.record_path == nullptr) return 0;
  std::string why;
  if (!outfile_in_place(&rec.file, cfg.record_path, &why)) {
    say_cannot_write("recording", cfg.record_path, why);
    return 2;
  }
  rec.writing = true;
  return 0;
}

void record_begin(int64_t day_us) {
  if (rec.writing) {
    outfile_empty(&rec.file);
    put("# A session of the machine; quaffomat --headless --script FILE replays it.\n");
    flush();
  }
  rec.replay = replay_clock{};
  rec.replay.offset_s = floor_div(day_us, second_us);
  begin_span();
}

void record_abandon() {
  if (rec.writing) outfile_discard(&rec.file);
  rec.writing = false;
}

void record_pace() { rec.replay.now_us += pass_us; }

void record_delay(unsigned ms) { rec.replay.now_us += static_cast<int64_t>(ms) * 1000; }

void record_reading(uint16_t buttons, int16_t x, int16_t y) {
  rec.passes++;
  if (!rec.writing) return;
  end_span();
  rec.have_reading = true;
  rec.reading = pointer{static_cast<uint8_t>(buttons & 1), x, y};
  begin_span();
}

void record_event() { rec.event = true; }

void record_clock_read(int64_t day_us, bool seconds) {
  if (!rec.writing) return;
  narrow(day_us / second_us, seconds);
}

void record_stime(int32_t t) {
  if (!rec.writing) return;
  // The replay's stime() moves its clock to t, keeping its own sub-second.
  rec.replay.offset_s = modulo(static_cast<int64_t>(t) - rec.replay.whole_seconds(), day_s);
  rec.span.clock_set = true;
}

void record_signal(int sig) {
  if (rec.sig != 0) return;
  rec.sig = sig;
  rec.sig_us = rec.replay.now_us;
}

void record_signal_in_delay(int sig, unsigned ms, int64_t waited_us) {
  // The replay's signal must come after the delay began and by its end; it
  // rings there and the delay counts up to it.
  int64_t full_us = static_cast<int64_t>(ms) * 1000;
  rec.replay.now_us += std::min(std::max(waited_us, int64_t{1}), full_us);
  record_signal(sig);
}

int record_finish(int sig) {
  if (sig != 0) record_signal(sig);
  uint64_t picture = rec.writing || rec.expecting ? picture_digest() : 0;
  if (rec.writing) {
    end_span();
    put_run();
    if (rec.sig != 0) {
      long long ms = rec.sig_us / 1000, us = rec.sig_us % 1000;
      char when[32];
      if (us == 0)
        std::snprintf(when, sizeof when, "%lld", ms);
      else
        std::snprintf(when, sizeof when, "%lld.%03lld", ms, us);
      put("signal %s %s\n", script::signal_name(rec.sig), when);
    }
    put("%.*s %lld passes, picture %016llx\n", static_cast<int>(script::end_mark.size()),
        script::end_mark.data(), static_cast<long long>(rec.passes),
        static_cast<unsigned long long>(picture));
    flush();
  }
  if (rec.writing) {
    rec.writing = false;
    std::string path = rec.file.path, why;
    if (!outfile_close(&rec.file, &why)) {
      say_cannot_write("recording", path, why);
      write_failed();
    }
  }
  int status = 0;
  if (rec.expecting && (rec.passes != rec.want_passes || picture != rec.want_picture)) {
    std::fprintf(stderr,
                 "quaffomat: the run does not end as recorded (script line %d): %lld passes, "
                 "picture %016llx; recorded: %lld passes, picture %016llx\n",
                 rec.want_line, static_cast<long long>(rec.passes),
                 static_cast<unsigned long long>(picture), static_cast<long long>(rec.want_passes),
                 static_cast<unsigned long long>(rec.want_picture));
    status = 1;
  }
  rec = recorder{};
  return status;
}

void expect_end(int64_t passes, uint64_t picture, int line) {
  rec.expecting = true;
  rec.want_passes = passes;
  rec.want_picture = picture;
  rec.want_line = line;
}

uint64_t picture_digest() {
  // 64-bit FNV-1a.
  uint64_t h = 0xcbf29ce484222325ULL;
  auto add = [&h](uint8_t byte) { h = (h ^ byte) * 0x100000001b3ULL; };
  const uint8_t *pixels = screen_indices();
  for (int i = 0; i < screen_width * screen_height; i++) add(pixels[i]);
  for (int i = 0; i < 16; i++) {
    uint8_t rgb[3];
    index_rgb(i, rgb);
    for (uint8_t c : rgb) add(c);
  }
  return h;
}

}  // namespace plat::detail
