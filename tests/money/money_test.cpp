// The coin stash: the change test, paying change out with its tones and
// count-down, and showing the stash.
#include "money/money.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "support/screen.h"

namespace {

using stash = std::array<int16_t, 5>;  // 100p, 50p, 20p, 10p, 5p
// Worth 240p in all (100 + 60 + 50 + 30) and without a 1 pound coin, so any payment from it starts
// at 50p.
const stash startup = {0, 2, 3, 5, 6};

// ---------------------------------------------------------------------------
// The change test

struct exactcase {
  const char *what;
  stash coins;
  // The change due is amount minus credit: 25 and 100 make 75p due, while 25 and 20 make none.
  int16_t credit, amount;
  int16_t result;
};

// A result of 1 means the change can be paid. In the 60p row the test takes the 50p, needs two 5p
// coins for the last 10p, finds none and gives 0, even though three 20p coins would do; givechange
// does pay that amount in 20p coins. A remainder under 5p is ignored, so 7p due needs just one 5p
// coin. A 5p count already below zero gives 0 even with nothing due.
const exactcase exactcases[] = {
    {"75p due: 50p, 20p and 5p", startup, 25, 100, 1},
    {"60p due: the greedy 50p leaves 10p for 5p coins it lacks", {0, 1, 3, 0, 0}, 40, 100, 0},
    {"no change due, empty stash", {0, 0, 0, 0, 0}, 25, 20, 1},
    {"4p due is never tested", {0, 0, 0, 0, 0}, 16, 20, 1},
    {"no change due, 5p count already negative", {0, 2, 3, 5, -1}, 25, 20, 0},
    {"exactly paid, 5p count already negative", {3, 2, 3, 5, -1}, 20, 20, 0},
    {"1 pound coins take no part", {5, 0, 0, 0, 0}, 0, 100, 0},
    {"50p short made up with ten 5p coins", {0, 0, 0, 0, 10}, 0, 50, 1},
    {"50p short, nine 5p coins are not enough", {0, 0, 0, 0, 9}, 0, 50, 0},
    {"10p coins run out, 5p coins cover the rest", {0, 0, 0, 2, 2}, 0, 30, 1},
    {"80p due: 50p, 20p, 10p", {0, 1, 1, 1, 0}, 20, 100, 1},
    {"7p due pays one 5p", {0, 0, 0, 0, 1}, 13, 20, 1},
    {"7p due with no 5p coin", {0, 0, 0, 0, 0}, 13, 20, 0},
};

TEST(ExactChange, GreedyTestOnACopyOfTheStash) {
  for (const exactcase &c : exactcases) {
    // exactchange gets a pointer it could write through, so it works on a copy and the row stays
    // intact for the comparison below.
    stash s = c.coins;
    EXPECT_EQ(exactchange(s.data(), c.credit, c.amount), c.result) << c.what;
    EXPECT_EQ(s, c.coins) << c.what << ": the stash changed";
  }
}

// ---------------------------------------------------------------------------
// Paying change and showing the stash, watched through the trace

// The tones and messages traced since `from` ms, each as "<ms since from> <event>".
std::vector<std::string> events(const std::string &trace, int64_t from) {
  std::vector<std::string> out;
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int64_t ms;
    std::string kind;
    fields >> ms >> kind;
    // Drops whatever was traced before the measured stretch began, such as events from opening the
    // screen.
    if (ms < from) continue;
    if (kind != "tone" && kind != "message" && kind != "reveal") continue;
    // The substring starts at the space after the time, so only the time is replaced: with from at
    // 40, "140 tone off" becomes "100 tone off".
    out.push_back(std::to_string(ms - from) + line.substr(line.find(' ')));
  }
  return out;
}

// SetUp opens a traced screen and notes the virtual time; a test then makes its calls and ends
// with finish(), whose events and duration both count from that start. TearDown also ends the
// platform, which covers a test that stops before reaching finish().
class Stash : public ::testing::Test {
 protected:
  void SetUp() override {
    path = testsupport::fresh_path("money_trace.txt");
    testsupport::open_headless_screen(path.c_str());
    start = testsupport::virtual_ms();
  }
  void TearDown() override { plat::finish(); }
  // Ends the run and returns what it traced, and how long it took in ms.
  std::vector<std::string> finish(int64_t *took) {
    *took = testsupport::virtual_ms() - start;
    // The run has to end before its trace file is read, and the time taken is worked out before
    // that.
    plat::finish();
    return events(testsupport::read_file(path), start);
  }
  std::string path;
  int64_t start = 0;
};

TEST_F(Stash, PaysEightyFivePenceLargestCoinFirstWithTonesAndCountDown) {
  stash wad = startup;
  // A negative credit is change owed. 85p goes out as 50p, 20p, 10p and 5p, and each coin takes a
  // 100 ms tone and a 500 ms pause, so four take 2400 ms. The pitch follows the coin's place in
  // the stash: 100 Hz for 100p up to 500 Hz for 5p.
  givechange(wad.data(), -85, 1);
  int64_t took;
  std::vector<std::string> got = finish(&took);
  std::vector<std::string> want = {
      "0 tone 200",    "100 tone off",  "100 message \"Change: £0.35\"",
      "600 tone 300",  "700 tone off",  "700 message \"Change: £0.15\"",
      "1200 tone 400", "1300 tone off", "1300 message \"Change: £0.05\"",
      "1800 tone 500", "1900 tone off", "1900 message \"Change: £0.00\"",
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(took, 2400);
  EXPECT_EQ(wad, (stash{0, 1, 2, 4, 5}));
}

struct paycase {
  // With sound on, tones and countdown need one entry for each coin paid; a silent row leaves
  // tones empty.
  const char *what;
  stash before;
  int16_t credit, snd;
  stash after;
  std::vector<int> tones;               // one per coin paid, Hz
  std::vector<const char *> countdown;  // "Change: £..." after each coin
};

// In the 65p row, 50p leaves 15p, which is too little for the 20p coin, and there are no 10p
// coins. Three 5p coins are paid from a count of one, which ends at -2. In the 110p row, two 50p
// coins would leave 10p that no coin covers, so one 50p and three 20p coins are paid instead.
const paycase paycases[] = {
    {"silent", startup, -85, 0, {0, 1, 2, 4, 5}, {}, {"0.35", "0.15", "0.05", "0.00"}},
    {"100p with a 1 pound coin", {1, 2, 0, 0, 0}, -100, 1, {0, 2, 0, 0, 0}, {100}, {"0.00"}},
    {"100p without a 1 pound coin",
     {0, 2, 0, 0, 0},
     -100,
     1,
     {0, 0, 0, 0, 0},
     {200, 200},
     {"0.50", "0.00"}},
    {"4p due pays nothing", startup, -4, 1, startup, {}, {}},
    {"nothing due", startup, 0, 1, startup, {}, {}},
    {"4p still owed pays nothing", startup, 4, 1, startup, {}, {}},
    {"87p leaves the last 2p shown",
     startup,
     -87,
     1,
     {0, 1, 2, 4, 5},
     {200, 300, 400, 500},
     {"0.37", "0.17", "0.07", "0.02"}},
    // Where the largest-first order would owe 5p coins that are not there,
    // the coins that are there pay the amount exactly, most large coins first.
    {"60p in 20p coins, not 50p and two missing 5p",
     {0, 1, 3, 0, 0},
     -60,
     1,
     {0, 1, 0, 0, 0},
     {300, 300, 300},
     {"0.40", "0.20", "0.00"}},
    {"63p in 20p coins, the last 3p shown",
     {0, 1, 3, 0, 0},
     -63,
     1,
     {0, 1, 0, 0, 0},
     {300, 300, 300},
     {"0.43", "0.23", "0.03"}},
    {"60p in 20p coins while 5p coins are already owed",
     {0, 1, 3, 0, -1},
     -60,
     1,
     {0, 1, 0, 0, -1},
     {300, 300, 300},
     {"0.40", "0.20", "0.00"}},
    {"60p with one 5p of the two needed",
     {0, 1, 3, 0, 1},
     -60,
     1,
     {0, 1, 0, 0, 1},
     {300, 300, 300},
     {"0.40", "0.20", "0.00"}},
    {"160p: the 1 pound coin before two 50p",
     {1, 2, 3, 0, 0},
     -160,
     1,
     {0, 2, 0, 0, 0},
     {100, 300, 300, 300},
     {"0.60", "0.40", "0.20", "0.00"}},
    {"110p: one 50p, as many as an exact payment allows",
     {0, 2, 5, 0, 0},
     -110,
     1,
     {0, 1, 2, 0, 0},
     {200, 300, 300, 300},
     {"0.60", "0.40", "0.20", "0.00"}},
    // No exact combination: the largest-first order stands and 5p is owed.
    {"65p with no exact payment owes 5p coins",
     {0, 1, 1, 0, 1},
     -65,
     1,
     {0, 0, 1, 0, -2},
     {200, 500, 500, 500},
     {"0.15", "0.10", "0.05", "0.00"}},
    {"60p from one 50p owes two 5p",
     {0, 1, 0, 0, 0},
     -60,
     1,
     {0, 0, 0, 0, -2},
     {200, 500, 500},
     {"0.10", "0.05", "0.00"}},
};

TEST_F(Stash, PaysEachCaseWithItsTonesCountDownAndPauses) {
  for (const paycase &c : paycases) {
    SCOPED_TRACE(c.what);
    // Each row needs its own run, because finish() ends the platform; reopening also replaces the
    // start time noted in SetUp.
    testsupport::open_headless_screen(path.c_str());
    start = testsupport::virtual_ms();
    stash wad = c.before;
    givechange(wad.data(), c.credit, c.snd);
    int64_t took;
    std::vector<std::string> got = finish(&took);

    // Stops a badly filled row here, before the loop below indexes tones by the countdown's
    // length.
    if (c.snd != 0) {
      ASSERT_EQ(c.tones.size(), c.countdown.size());
    }
    std::vector<std::string> want;
    // Builds the expected timeline: a coin adds 600 ms with sound and 500 ms without, so the
    // silent 85p row lasts 2000 ms. A row that pays nothing expects no events and no time spent.
    int64_t t = 0;
    for (size_t i = 0; i < c.countdown.size(); i++) {
      if (c.snd != 0) {
        want.push_back(std::to_string(t) + " tone " + std::to_string(c.tones[i]));
        t += 100;
        want.push_back(std::to_string(t) + " tone off");
      }
      want.push_back(std::to_string(t) + " message \"Change: £" + c.countdown[i] + "\"");
      t += 500;
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(took, t);
    EXPECT_EQ(wad, c.after);
  }
}

TEST_F(Stash, ShowsEachCoinCountThenTheReadyMessage) {
  // The negative 5p count checks that coins owed are shown with their sign.
  const stash wad = {0, 2, 3, 5, -2};
  stash copy = wad;
  displaychange(copy.data());
  int64_t took;
  std::vector<std::string> got = finish(&took);
  std::vector<std::string> want = {
      "0 reveal \"£ Coins Left: 0\"",      "950 reveal \"50p Coins Left: 2\"",
      "1900 reveal \"20p Coins Left: 3\"", "2850 reveal \"10p Coins Left: 5\"",
      "3800 reveal \"5p Coins Left: -2\"", "4750 reveal \"Ready To Vend   12:00\"",
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(took, 5100);  // six reveals of 350 ms and five pauses of 600 ms
  EXPECT_EQ(copy, wad);
}

}  // namespace
