// What the machine shows by itself, end to end through the headless backend:
// the power-on message, the ready message that follows the clock, the sound
// messages, the idle time-out and the clearing of the cup window after a vend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"

namespace {

using testsupport::run_result;
using testsupport::run_script;
using texts = std::vector<std::string>;

const char power_on[] = "scroll \"Power On...System OK\"";
const std::string pound = "\xC2\xA3";

std::vector<std::string> clock_at(const std::string &time) { return {"--clock", time}; }

bool is_shown(const std::string &text) {
  for (const char *effect : {"message ", "wipe ", "scroll ", "reveal "})
    if (text.starts_with(effect)) return true;
  return false;
}

// Every message the display showed, as "<effect> \"<text>\"".
std::vector<testsupport::trace_line> shown(const run_result &r) {
  std::vector<testsupport::trace_line> found;
  for (const testsupport::trace_line &t : r.trace)
    if (is_shown(t.text)) found.push_back(t);
  return found;
}

// The texts shown after the first showing of marker.
texts shown_after(const run_result &r, const std::string &marker) {
  texts found;
  bool seen = false;
  for (const testsupport::trace_line &t : shown(r)) {
    if (seen) found.push_back(t.text);
    if (t.text == marker) seen = true;
  }
  return found;
}

int count(const run_result &r, const std::string &prefix) {
  return static_cast<int>(r.lines(prefix).size());
}

TEST(IdleDisplay, StartUpScrollsPowerOnThenTheFirstPassShowsTheReadyMessage) {
  struct start {
    std::string clock;
    std::string script;
    texts shown;
    int64_t second_ms;  // when the second message came (-1: none)
  };
  const start cases[] = {
      {"09:05", "passes 1\n", {power_on, "message \"Ready To Vend    9:05\""}, 2310},
      {"23:59", "passes 1\n", {power_on, "message \"Ready To Vend   23:59\""}, 2310},
      // the minute turns during the power-on message
      {"00:00:59", "passes 1\n", {power_on, "message \"Ready To Vend    0:01\""}, 2310},
      // at a minute of 0 the power-on message stays until the minute turns
      {"14:00", "wait 5000\n", {power_on}, -1},
      {"14:00:30", "wait 40000\n", {power_on, "message \"Ready To Vend   14:01\""}, 30000},
  };
  for (const start &c : cases) {
    run_result r = run_script(c.script, clock_at(c.clock));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<testsupport::trace_line> lines = shown(r);
    texts seen;
    for (const testsupport::trace_line &t : lines) seen.push_back(t.text);
    EXPECT_EQ(seen, c.shown) << c.clock;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].ms, 0) << c.clock;
    if (c.second_ms >= 0 && lines.size() > 1) {
      EXPECT_GE(lines[1].ms, c.second_ms) << c.clock;
      EXPECT_LE(lines[1].ms, c.second_ms + 1) << c.clock;
    }
  }
}

TEST(IdleDisplay, TheReadyMessageFollowsTheMinuteOnlyWhileTheMachineIsReady) {
  struct minute {
    std::string script;  // at 09:05:50; the minute turns 10 s in
    texts shown;         // after the first ready message
  };
  const std::string ready_906 = "message \"Ready To Vend    9:06\"";
  const minute cases[] = {
      {"wait 20000\n", {ready_906}},
      // the hour alone changes nothing
      {"clock 10:05:52\nwait 1000\n", {}},
      // a half-typed code, a payment or operator mode keep the display; the
      // next ready pass in the new minute replaces it
      {"type 1\nwait 20000\npush Cancel\n",
       {"message \"Your Selection: 1\"", "message \"Your Selection:\"", ready_906}},
      {"type 100\nwait 20000\npush Cancel\n",
       {"message \"Your Selection: 1\"", "message \"Your Selection: 10\"",
        "message \"Your Selection: 100\"", "wipe \"Tea+Milk: " + pound + "0.25\"",
        "message \"Your Selection:\"", ready_906}},
      {"type 6082\nwait 20000\npush Enter\n",
       {"message \"Your Selection: 6\"", "message \"Your Selection: 60\"",
        "message \"Your Selection: 608\"", "message \"Your Selection: 6082\"",
        "scroll \"Operator Mode\"", "message \"Exit+Save\"", "message \"Changes Saved\"",
        "reveal \"Ready To Vend    9:06\"", ready_906}},
      // a refusal's own ready message leaves the minute to be shown again
      {"type 12\nclock 09:06:30\npush Enter\n",
       {"message \"Your Selection: 1\"", "message \"Your Selection: 12\"",
        "wipe \"Try Another Number\"", "reveal \"Ready To Vend    9:06\"", ready_906}},
  };
  for (const minute &c : cases) {
    run_result r = run_script(c.script, clock_at("09:05:50"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(shown_after(r, "message \"Ready To Vend    9:05\""), c.shown) << c.script;
  }
}

TEST(IdleDisplay, OnAndOffRevealTheirMessageAndLeaveTheStateAsItWas) {
  struct sound {
    std::string script;
    texts shown;
  };
  const sound cases[] = {
      {"push On\npush 20p\n",
       {"reveal \"Sound On\"", "reveal \"Please Make Selection\"",
        "reveal \"Ready To Vend    9:05\""}},
      {"type 1\npush Off\ntype 00\n",
       {"message \"Your Selection: 1\"", "reveal \"Sound Off\"", "message \"Your Selection: 10\"",
        "message \"Your Selection: 100\"", "wipe \"Tea+Milk: " + pound + "0.25\""}},
      // in the middle of a payment: what is owed shows again at the next coin
      {"type 100\npush 20p\npush Off\npush 5p\n",
       {"message \"Your Selection: 1\"", "message \"Your Selection: 10\"",
        "message \"Your Selection: 100\"", "wipe \"Tea+Milk: " + pound + "0.25\"",
        "message \"Tea+Milk: " + pound + "0.05\"", "reveal \"Sound Off\"",
        "reveal \"Change: " + pound + "0.00\""}},
      {"type 6082\npush Up\ntype 4\npush Off\ntype 5\npush On\npush Enter\n",
       {"message \"Your Selection: 6\"", "message \"Your Selection: 60\"",
        "message \"Your Selection: 608\"", "message \"Your Selection: 6082\"",
        "scroll \"Operator Mode\"", "message \"Exit+Save\"", "message \"Tea Price: 25p\"",
        "message \"Tea Price: 4p\"", "reveal \"Sound Off\"", "message \"Tea Price: 45p\"",
        "reveal \"Sound On\"", "reveal \"Tea Price: 45p\""}},
  };
  for (const sound &c : cases) {
    run_result r = run_script(c.script, clock_at("09:05"));
    ASSERT_EQ(r.status, 0) << r.err;
    texts seen = shown_after(r, "message \"Ready To Vend    9:05\"");
    if (seen.size() > c.shown.size()) seen.resize(c.shown.size());  // the serving that follows
    EXPECT_EQ(seen, c.shown) << c.script;
  }
}

bool same_region(const testsupport::picture &a, const testsupport::picture &b, int x1, int y1,
                 int x2, int y2) {
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
}

bool same_display(const testsupport::picture &a, const testsupport::picture &b) {
  return same_region(a, b, 104, 90, 624, 118);
}

TEST(IdleDisplay, TheTimeOutFallsOnExactlyTheHundredThousandthIdlePass) {
  const char *const unfinished[] = {
      "type 1\n",                        // a code half typed
      "type 100\n",                      // a price waiting for its first coin
      "type 1\npush Cancel\n",           // ready after a Cancel of a half-typed code
      "type 1\npush Cancel\ntype 2\n",   // a new code after that Cancel
      "type 1\npasses 50000\ntype 3\n",  // each digit starts the count again
  };
  for (const char *before : unfinished) {
    // a screenshot is taken between two passes
    std::string typed = testsupport::fresh_path("typed.png"),
                waiting = testsupport::fresh_path("waiting.png"),
                timed_out = testsupport::fresh_path("timed_out.png");
    run_result r =
        run_script(std::string(before) + "screenshot " + typed + "\npasses 99999\n" +
                       "screenshot " + waiting + "\npasses 1\nscreenshot " + timed_out + "\n",
                   clock_at("09:05"));
    ASSERT_EQ(r.status, 0) << r.err;
    testsupport::picture p_typed = testsupport::read_png(typed),
                         p_waiting = testsupport::read_png(waiting),
                         p_timed_out = testsupport::read_png(timed_out);
    ASSERT_EQ(p_typed.width, 640);
    ASSERT_EQ(p_waiting.width, 640);
    ASSERT_EQ(p_timed_out.width, 640);
    EXPECT_TRUE(same_display(p_waiting, p_typed)) << before;
    EXPECT_FALSE(same_display(p_timed_out, p_typed)) << before;
    EXPECT_EQ(count(r, "reveal \"Ready To Vend    9:0"), 1) << before;
  }
}

TEST(IdleDisplay, TheTimeOutComesOnceAndNeverWithMoneyInOrInOperatorMode) {
  struct idle {
    std::string before;  // at 09:05, then 300000 passes (two minutes)
    int timeouts;
  };
  const idle cases[] = {
      // not again until the counter has a reason to run once more
      {"type 1\n", 1},
      {"type 1\npush Cancel\n", 1},
      {"type 1\npasses 100000\ntype 3\n", 2},
      // ready, with nothing to time out
      {"", 0},
      // a Cancel of a price does not make the counter run
      {"type 100\npush Cancel\n", 0},
      // never with money in, nor in operator mode, even after a Cancel
      {"type 100\npush 10p\n", 0},
      {"type 1\npush Cancel\ntype 100\npush 10p\n", 0},
      {"type 1\npush Cancel\ntype 6082\n", 0},
  };
  for (const idle &c : cases) {
    run_result r = run_script(c.before + "passes 300000\n", clock_at("09:05"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r, "reveal \"Ready To Vend    9:0"), c.timeouts) << c.before;
  }
}

TEST(IdleDisplay, TheTimeOutDropsTheSelectionAndLeavesTheMachineReady) {
  run_result r = run_script("type 10\npasses 100000\ntype 2\n", clock_at("09:05"));
  EXPECT_EQ(shown_after(r, "message \"Your Selection: 10\""),
            (texts{"reveal \"Ready To Vend    9:05\"", "message \"Your Selection: 2\""}));

  r = run_script("type 100\npasses 100000\npush 20p\n", clock_at("09:05"));
  EXPECT_EQ(shown_after(r, "wipe \"Tea+Milk: " + pound + "0.25\""),
            (texts{"reveal \"Ready To Vend    9:05\"", "reveal \"Please Make Selection\"",
                   "reveal \"Ready To Vend    9:05\""}));
}

// ---------------------------------------------------------------------------
// The cup window after a vend

const char tea[] = "type 100\npush 20p\npush 10p\n";

bool same_cup_window(const testsupport::picture &a, const testsupport::picture &b) {
  return same_region(a, b, 24, 148, 218, 402);
}

TEST(IdleDisplay, TheCupWindowIsRepaintedEmptyOnThe9999thPassAfterTheLastVend) {
  const std::string vends[] = {
      tea,
      // a second vend before the window is cleared starts the count again
      std::string(tea) + "passes 5000\n" + tea,
  };
  for (const std::string &served : vends) {
    std::string empty = testsupport::fresh_path("empty.png"),
                still = testsupport::fresh_path("still.png"),
                cleared = testsupport::fresh_path("cleared.png");
    run_result r = run_script("screenshot " + empty + "\n" + served + "passes 9998\nscreenshot " +
                                  still + "\npasses 1\nscreenshot " + cleared + "\n",
                              clock_at("09:05"));
    ASSERT_EQ(r.status, 0) << r.err;
    testsupport::picture p_empty = testsupport::read_png(empty),
                         p_still = testsupport::read_png(still),
                         p_cleared = testsupport::read_png(cleared);
    ASSERT_EQ(p_empty.width, 640);
    ASSERT_EQ(p_still.width, 640);
    ASSERT_EQ(p_cleared.width, 640);
    EXPECT_FALSE(same_cup_window(p_still, p_empty)) << served;
    EXPECT_TRUE(same_cup_window(p_cleared, p_empty)) << served;
  }
}

}  // namespace
