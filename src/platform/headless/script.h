// The headless run's script: one command a line, checked as a whole before
// anything runs. Parsing is a pure function of the text and the buttons'
// labels, so it can be tried on any input.
//
//   press X Y      pointer to (X, Y), left button down, until a pass has seen it
//   release X Y    pointer to (X, Y), left button up, until a pass has seen it
//   click X Y      press then release at (X, Y)
//   push LABEL     click at the centre of the button labelled LABEL (UTF-8)
//   type DIGITS    push each digit in turn
//   move X Y       pointer to (X, Y), button unchanged, one pass
//   passes N       N passes of the loop
//   wait MS        passes until MS milliseconds of virtual time have gone by
//   clock HH:MM[:SS]  sets the time of day of the virtual clock
//   screenshot FILE   writes the picture as it shows now as a PNG file
//   startclock HH:MM[:SS]  the time of day the virtual clock starts at; only
//                  as the first command
//   signal NAME MS    the signal NAME (TERM, INT or HUP) comes when MS ms of
//                     virtual time have gone by since the start, wherever the
//                     script and the machine are then (inside a delay too);
//                     MS may have up to three decimals
//   # end: N passes, picture HHHHHHHHHHHHHHHH
//                  a recording's last line: the run ends once nothing but it
//                  is left, and must have taken N passes (mouse readings) and
//                  end on the picture of that digest (16 hex digits); nothing
//                  may follow it but blank lines and comments
//
// `#` at the start of a word begins a comment; blank lines are allowed; a
// UTF-8 byte-order mark at the start is skipped. A line beginning "# end:" is
// the recording's last line and nothing else. A line may hold at most
// max_line_bytes bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/scriptwords.h"

namespace plat::script {

// What the runner does; click and push become a press and a release; type
// stays one command, a press and a release of each digit's button in turn.
enum class op {
  press,
  release,
  move,
  passes,
  wait,
  clock,
  screenshot,
  startclock,
  end,
  type,
  signal
};

struct command {
  op kind = op::passes;
  int line = 0;      // the script line it came from, for reports
  int x = 0, y = 0;  // press, release, move
  // passes, end: N; wait: MS; signal: microseconds; clock, startclock: seconds
  // since midnight
  int64_t count = 0;
  uint64_t picture = 0;  // end: the digest of the final picture
  int sig = 0;           // signal: its number
  std::string text;      // screenshot: the file; type: the digits
};

// The passes an end line may give: a recording of years of passes.
constexpr int64_t max_recorded_passes = 1000000000000000000;
constexpr size_t max_line_bytes = 64 * 1024;
constexpr size_t max_script_bytes = 64 * 1024 * 1024;

struct point {
  int x, y;
};

struct parsed {
  std::vector<command> commands;
  point digits[10] = {};  // the centre of the button of each digit that type uses
  int error_line = 0;     // 0 when the whole script is good
  std::string error;      // the reason, without the line number
};

// Checks and translates the whole script. On the first bad line, commands is
// empty and error_line and error say what is wrong.
parsed parse(std::string_view text, const button_spot *spots, int nspots);

}  // namespace plat::script
