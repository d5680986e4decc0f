// Watching the machine pass by pass for what must never happen however long
// it runs: a customer paid too little or too much, a coin lost or taken that
// the change test refused, stock that moves without a vend or an operator
// entry, drawing outside what the machine owns or outside the display's 130
// columns. Used by the soak test and the input fuzzer; needs no test framework.
//
//   soakresult r = soaksession(script_text);  // at noon, the usual operator code
//   if (!r.ok) report(r.failure);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/machine.h"
#include "app/options.h"
#include "support/headless.h"

namespace testsupport {

struct soakfigures {
  int64_t passes = 0;
  int64_t dispatches = 0;
  int64_t coins_accepted = 0;
  int64_t coins_refused = 0;
  int64_t vends = 0;
  int64_t refunds = 0;
  int64_t operator_entries = 0;  // values stored with Enter in operator mode
  int64_t exit_saves = 0;
  int64_t timeouts = 0;
  int64_t phantom_5p = 0;  // 5p coins paid out while the stash held none
  int64_t accepted_pence = 0;
  int64_t paid_pence = 0;  // change and refunds
  int64_t screen_checks = 0;
};

struct soakcheck {
  soakfigures figures;
  std::string failure;  // empty while all is well

  // the money: the stash at start-up and the customer's payment under way
  int64_t start_value = 0;
  bool paying = false;
  int16_t price = 0;
  int32_t inserted = 0;

  // the picture after start-up, and what may change where
  std::vector<uint8_t> startup;
  std::vector<uint8_t> kind;
  std::vector<int> fixedspans;  // start and end of each run of fixed pixels
  uint64_t seen_version = 0;
  uint64_t seen_bezel_version = 0;
};

// Takes the machine as start-up left it: its stash and its picture. False
// when the start-up picture already breaks the display's rule.
bool soakbegin(soakcheck *s, const machine &m);
// Checks one pass of the loop; before is the machine just before runpass:
// the time-out, the payment, the stash, the settings and the machine's state.
// False, with s->failure saying what went wrong, at the first fault.
bool soakpass(soakcheck *s, const machine &before, const machine &after);
// Checks the picture, if it changed since the last look: nothing outside the
// parts the machine redraws differs from start-up, and the display shows
// only dots of its 130 columns on its unlit grid.
bool soakscreen(soakcheck *s);
// The display's bezel and its outermost columns only: cheap enough to look
// at every frame of an animation.
bool soakbezel(soakcheck *s);

// One whole run of the real machine on the headless backend, in this
// process: start-up as the program does it, then the loop until QUIT!! or
// the end of the script, with every check above after every pass and the
// bezel looked at on every delay. A pass may take at most five virtual
// minutes and 700 ms for each coin it pays out.
struct soakresult {
  bool ok = false;
  std::string failure;     // with the virtual time it happened at
  int64_t virtual_ms = 0;  // how long the run lasted
  bool quit = false;       // it ended with QUIT!!
  soakfigures figures;
};
soakresult soaksession(const std::string &script, int clock_seconds = noon,
                       uint32_t operator_code = default_operator_code);
// Passes run by soaksession in this process so far: a watchdog's sign of life.
int64_t soakpasses();

}  // namespace testsupport
