// How the headless backend plays a script, pass by pass: each pass is one
// pace() and one mouse reading, as the machine's loop does them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/record.h"
#include "platform/testhooks.h"
#include "support/headless.h"

namespace {

struct reading {
  uint16_t buttons;
  int16_t x, y;
};

class ScriptRunner : public ::testing::Test {
 protected:
  // "push 5" lands on the centre of the machine's "5" button, (50, 50).
  void start(const std::string &script) {
    ASSERT_EQ(testsupport::start_headless({.script_text = script.c_str()}), 0);
  }

  reading pass() {
    plat::pace();
    reading r{};
    plat::mouse_state(&r.buttons, &r.x, &r.y);
    return r;
  }

  void TearDown() override { plat::finish(); }
};

void expect_reading(reading r, uint16_t buttons, int16_t x, int16_t y, int pass) {
  EXPECT_EQ(r.buttons, buttons) << "pass " << pass;
  EXPECT_EQ(r.x, x) << "pass " << pass;
  EXPECT_EQ(r.y, y) << "pass " << pass;
}

TEST_F(ScriptRunner, EachPointerCommandIsSeenByExactlyOnePass) {
  start("press 10 20\nrelease 30 40\nmove 5 6\npush 5\npasses 3\n");
  EXPECT_FALSE(plat::closed());
  const reading want[] = {{1, 10, 20}, {0, 30, 40}, {0, 5, 6},   {1, 50, 50},
                          {0, 50, 50}, {0, 50, 50}, {0, 50, 50}, {0, 50, 50}};
  int n = 0;
  for (const reading &w : want) {
    EXPECT_FALSE(plat::closed()) << "pass " << n;
    expect_reading(pass(), w.buttons, w.x, w.y, n++);
  }
  // the third pass of `passes 3` has returned: the script is over
  EXPECT_FALSE(plat::closed());
  pass();
  EXPECT_TRUE(plat::closed());
}

TEST_F(ScriptRunner, AWaitCountsVirtualTimeIncludingDelays) {
  start("wait 2\nmove 1 1\nwait 100\nmove 2 2\n");
  // 2 ms are five passes of 400 us
  for (int i = 0; i < 5; i++) expect_reading(pass(), 0, 0, 0, i);
  expect_reading(pass(), 0, 1, 1, 5);
  pass();  // the move is over: the wait begins on this pass
  int64_t began = plat::elapsed_us();
  plat::delay(60);
  EXPECT_EQ(pass().x, 1);
  plat::delay(39);
  EXPECT_EQ(pass().x, 1);  // 99.8 ms in: still waiting
  EXPECT_EQ(plat::elapsed_us() - began, 60000 + 400 + 39000 + 400);
  reading r = pass();  // 100.2 ms
  EXPECT_EQ(r.x, 2);
}

TEST_F(ScriptRunner, ZeroPassesAndInstantCommandsTakeNoPass) {
  start("passes 0\nwait 0\nclock 07:30:15\nmove 3 3\n");
  int32_t day_before = plat::time(nullptr) / 86400;
  struct plat::time t0;
  plat::gettime(&t0);
  EXPECT_EQ(t0.ti_hour, 12);
  expect_reading(pass(), 0, 3, 3, 0);
  struct plat::time t;
  plat::gettime(&t);
  EXPECT_EQ(t.ti_hour, 7);
  EXPECT_EQ(t.ti_min, 30);
  EXPECT_EQ(t.ti_sec, 15);
  EXPECT_EQ(plat::time(nullptr) / 86400, day_before);  // the date stays
  pass();
  EXPECT_TRUE(plat::closed());
}

TEST_F(ScriptRunner, ARecordingsClockHoldsFromTheStartAndItEndsWithItsLastReading) {
  // The passes draw nothing: the picture at the end is the one there now.
  char end[64];
  std::snprintf(end, sizeof end, "# end: 3 passes, picture %016llx\n",
                static_cast<unsigned long long>(plat::detail::picture_digest()));
  start(std::string("startclock 07:30:15\npress 1 2\npasses 2\n") + end);
  struct plat::time t;
  plat::gettime(&t);  // before any pass, unlike a clock line's
  EXPECT_EQ(t.ti_hour, 7);
  EXPECT_EQ(t.ti_min, 30);
  EXPECT_EQ(t.ti_sec, 15);
  expect_reading(pass(), 1, 1, 2, 0);
  expect_reading(pass(), 1, 1, 2, 1);
  EXPECT_FALSE(plat::closed());
  expect_reading(pass(), 1, 1, 2, 2);
  // no pass after the last reading, where a script without the end line has one
  EXPECT_TRUE(plat::closed());
  EXPECT_EQ(plat::finish(), 0);
}

TEST_F(ScriptRunner, AnEmptyScriptEndsAtOnce) {
  start("# nothing to do\n\n");
  EXPECT_TRUE(plat::closed());
}

}  // namespace
