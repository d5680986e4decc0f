// Recording a session as a headless script that replays it, and checking a
// replay against the figures its recording ends with.
//
// The recording is what the machine's loop saw of the mouse, pass by pass
// (the left button and the pointer), as `press`, `release`, `move` and
// `passes N` lines, with the clock the replay must show: `startclock` first,
// and a `clock` line wherever the replay's virtual clock would otherwise show
// another minute (or, where the machine reads the seconds to set the clock,
// another second) than the recorded session saw. The recorder knows the
// replay's virtual time because it sees every pass and every delay. A run
// that a signal ended gets a `signal` line at the moment it was seen. The
// last line gives the number of passes and a digest of the final picture:
//
//   # end: 123456 passes, picture 0123456789abcdef
//
// The file is written as the session goes, each pass's lines flushed when the
// next pass reads the mouse, and the passes that went by unchanged written out
// after any pass the trace tells of, so a session that crashes keeps what
// happened up to its last pass.
//
// Only the platform's common code (platform.cpp) calls the hooks; a backend
// whose script ends with that line hands its figures to expect_end().
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace plat::detail {

// Before the backend starts: opens cfg.record_path when it is set, leaving
// what it holds until record_begin() (the backend checks first that no other
// file of the run is the same). 0, or the exit status to end with (2) after
// one line on stderr.
int record_open(const config &cfg);
// The backend has started; the clock shows day_us microseconds into the day.
void record_begin(int64_t day_us);
// The backend could not start: the recording just made is removed.
void record_abandon();

// What the replay's virtual time counts: a pass (400 us) and each delay.
void record_pace();
void record_delay(unsigned ms);
// One reading of the mouse: one pass of the loop.
void record_reading(uint16_t buttons, int16_t x, int16_t y);
// The machine did something the trace tells: the passes up to it are written
// out with the next reading, though the pointer did not change, so that a
// session cut short replays up to what it did last.
void record_event();
// The clock as the session read it, in microseconds into the day: gettime()
// (the machine reads its hour and minute) or time() (its seconds too).
void record_clock_read(int64_t day_us, bool seconds);
// stime() set the clock to t (seconds, in the scale of time()).
void record_stime(int32_t t);

// The run saw the signal sig: between delays (the replay's signal must come
// by now), or when delay(ms) returned after waited_us, cut short by it or
// just ending (the replay's must come during that delay, which counts only
// up to it). The recording ends with a `signal` line at that moment of the
// replay's virtual time, so the replay ends the way the session did.
void record_signal(int sig);
void record_signal_in_delay(int sig, unsigned ms, int64_t waited_us);

// The run is over, ended by the signal sig (0: none): the recording gets its
// last lines, and a replay is checked against the figures it expected. 0, or
// 1 when the replay ended otherwise, after one line on stderr. A recording
// that cannot be written is a lost file of the run, as a trace would be
// (write_failed()).
int record_finish(int sig);

// The script being run ends with the recording's last line, from script line
// `line`: at the end of the run the number of passes and the picture must be
// these.
void expect_end(int64_t passes, uint64_t picture, int line);

// The digest of the picture as it shows now: the colour index of every pixel
// and the 8-bit RGB behind each of the 16 indices.
uint64_t picture_digest();

}  // namespace plat::detail
