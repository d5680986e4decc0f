// The customer's purchase end to end through the real program: typing a code
// with its key tones, the refusals, paying, change, refund, the vend and what
// it leaves behind in the stash, the stock, the cup window and the light.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "support/run.h"

namespace {

using testsupport::run_result;
using testsupport::run_script;
using testsupport::trace_line;

// 12:00:00 sharp: no run here lasts a minute, so the clock never refreshes
// the ready message by itself.
const std::vector<std::string> noon = {"--clock", "12:00:00"};
const char ready[] = "\"Ready To Vend   12:00\"";

// A click outside every button dispatches code 0, which no handler acts on:
// it marks where the part of a run under test begins.
const char mark[] = "click 300 300\n";

std::vector<trace_line> aftermark(const run_result &r) {
  size_t from = 0;
  for (size_t i = 0; i < r.trace.size(); i++)
    if (r.trace[i].text == "button 0") from = i + 1;
  return {r.trace.begin() + static_cast<long>(from), r.trace.end()};
}

std::vector<std::string> texts(const std::vector<trace_line> &lines) {
  std::vector<std::string> out;
  for (const trace_line &l : lines) out.push_back(l.text);
  return out;
}

// The trace's texts from the marker on, without the button codes.
std::vector<std::string> events(const run_result &r) {
  std::vector<std::string> out;
  for (const trace_line &l : aftermark(r))
    if (l.text.rfind("button ", 0) != 0) out.push_back(l.text);
  return out;
}

bool shows(const run_result &r, const std::string &text) {
  for (const std::string &e : events(r))
    if (e == text) return true;
  return false;
}

// The time of the first line from the marker on with exactly this text; -1 when none.
int64_t at(const run_result &r, const std::string &text) {
  for (const trace_line &l : aftermark(r))
    if (l.text == text) return l.ms;
  return -1;
}

// The display's pause for an effect line such as `wipe "Sound On"`: a wipe
// pauses 15 ms after each of the five glyph columns of every character, a
// reveal 7 x 50 ms, a message not at all.
int64_t effectpause(const std::string &line) {
  if (line.rfind("reveal ", 0) == 0) return 350;
  if (line.rfind("message ", 0) == 0) return 0;
  size_t characters = 0;
  for (size_t i = line.find('"') + 1; i + 1 < line.size(); i++)
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) characters++;
  return static_cast<int64_t>(characters) * 5 * 15;
}

// The time of the trace line just before the line with this text.
int64_t before(const run_result &r, const std::string &text) {
  int64_t ms = -1;
  for (const trace_line &l : aftermark(r)) {
    if (l.text == text) break;
    ms = l.ms;
  }
  return ms;
}

// The index of the first event that is neither a key tone nor a selection
// message: what the submitted code led to.
size_t firstafterkeys(const std::vector<std::string> &ev) {
  size_t i = 0;
  while (i < ev.size() && (ev[i].rfind("message \"Your", 0) == 0 || ev[i].rfind("tone", 0) == 0))
    i++;
  return i;
}

std::string repeat(const std::string &line, int times) {
  std::string out;
  for (int i = 0; i < times; i++) out += line;
  return out;
}

// Operator mode: stores each (entry, number) from Exit+Save and leaves with
// Exit+Save. Entries below 7 are reached with Up, those above with Dn.
std::string operatorsets(const std::vector<std::pair<int, long>> &settings) {
  std::string s = "type 6082\n";
  for (const auto &[entry, number] : settings) {
    const char *there = entry < 7 ? "push Up\n" : "push Dn\n";
    const char *back = entry < 7 ? "push Dn\n" : "push Up\n";
    int steps = entry < 7 ? 7 - entry : entry - 7;
    s += repeat(there, steps) + "type " + std::to_string(number) + "\npush Enter\n" +
         repeat(back, steps);
  }
  return s + "push Enter\n";
}
const long zero = 65536;  // 0 itself cannot be typed; its low 16 bits can

// Shows every stock level in operator mode ("Cups Left: %i" to "Lemon Left: %i").
const std::string showstock = "type 6082\n" + repeat("push Dn\n", 8);

// The last number shown after a label such as "Cups Left: ", from the marker on.
int shown(const run_result &r, const std::string &label) {
  int number = -9999;
  for (const std::string &e : events(r)) {
    size_t quote = e.find('"');
    if (quote != std::string::npos && e.compare(quote + 1, label.size(), label) == 0)
      number = std::stoi(e.substr(quote + 1 + label.size()));
  }
  return number;
}

using stash = std::array<int, 5>;  // 100p, 50p, 20p, 10p, 5p

// The Change button in the ready state shows the stash; this reads it back.
stash stashshown(const run_result &r) {
  return {shown(r, "£ Coins Left: "), shown(r, "50p Coins Left: "), shown(r, "20p Coins Left: "),
          shown(r, "10p Coins Left: "), shown(r, "5p Coins Left: ")};
}

// ---------------------------------------------------------------------------
// The typical purchase

TEST(Purchase, TeaWithMilkPaidWithTwentyAndTenRunsAsTheMachineDescribesIt) {
  run_result r = run_script(std::string(mark) + "type 100\npush 20p\npush 10p\n", noon);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> expected = {
      "button 5",
      "tone 200",
      "tone off",
      "message \"Your Selection: 1\"",
      "button 4",
      "tone 100",
      "tone off",
      "message \"Your Selection: 10\"",
      "button 4",
      "tone 100",
      "tone off",
      "message \"Your Selection: 100\"",
      "wipe \"Tea+Milk: £0.25\"",
      "button 19",
      "message \"Tea+Milk: £0.05\"",
      "button 20",
      "reveal \"Change: £0.05\"",
      "tone 500",
      "tone off",
      "message \"Change: £0.00\"",
      "palette 59 52 41 25",
      "tone 40",
      "tone off",
      "reveal \"Thank You\"",
      std::string("message ") + ready,
  };
  EXPECT_EQ(texts(aftermark(r)), expected);

  // the code is submitted 200 ms after the third digit, without Enter
  EXPECT_EQ(at(r, "wipe \"Tea+Milk: £0.25\"") - at(r, "message \"Your Selection: 100\""), 200);
  // the change message, 500 ms, then the 5p coin; 500 ms after its count-down
  // and another 500 ms the serving begins
  int64_t change = at(r, "reveal \"Change: £0.05\"");
  EXPECT_EQ(at(r, "tone 500") - change, 350 + 500);
  EXPECT_EQ(at(r, "palette 59 52 41 25") - at(r, "message \"Change: £0.00\""), 500 + 500);
  // the ready message 1000 ms after "Thank You" and the serving's last pause
  EXPECT_GE(at(r, std::string("message ") + ready) - at(r, "reveal \"Thank You\""), 350 + 1000);
}

TEST(Purchase, EachVendCountsTheStashAndTheStockDown) {
  const std::string first = "type 100\npush 20p\npush 10p\n";  // 25p: 5p change
  const std::string second = "type 215\npush 50p\n";           // 30p: 20p change
  const std::string cold = "type 400\npush 20p\npush 20p\n";   // 40p: no change
  struct step {
    std::string script;
    stash coins;
    std::vector<std::pair<std::string, int>> stock;
  };
  const step steps[] = {
      {"", {0, 2, 3, 5, 6}, {{"Cups", 10}, {"Milk", 10}, {"Sugar", 10}, {"Tea", 10}}},
      {first, {0, 2, 4, 6, 5}, {{"Cups", 9}, {"Milk", 9}, {"Sugar", 10}, {"Tea", 9}}},
      {first + second,
       {0, 3, 3, 6, 5},
       {{"Cups", 8}, {"Milk", 9}, {"Sugar", 9}, {"Tea", 9}, {"Coffee", 9}, {"Choc", 10}}},
      // an orange takes neither milk nor sugar
      {first + second + cold,
       {0, 3, 5, 6, 5},
       {{"Cups", 7}, {"Milk", 9}, {"Sugar", 9}, {"Orange", 9}, {"Lemon", 10}}},
  };
  for (const step &s : steps) {
    run_result r = run_script(s.script + mark + "push Change\n" + showstock, noon);
    EXPECT_EQ(stashshown(r), s.coins) << s.script;
    for (const auto &[what, left] : s.stock)
      EXPECT_EQ(shown(r, what + " Left: "), left) << s.script << what;
  }

  run_result r = run_script(first + mark + second, noon);
  EXPECT_TRUE(shows(r, "wipe \"Blck Coffee+S: £0.30\""));
  EXPECT_TRUE(shows(r, "reveal \"Change: £0.20\""));
  EXPECT_TRUE(shows(r, "tone 300"));  // one 20p coin
  EXPECT_FALSE(shows(r, "tone 500"));
  EXPECT_TRUE(shows(r, "palette 59 26 17 5"));  // black coffee
}

// ---------------------------------------------------------------------------
// Typing a code

TEST(Purchase, ThreeDigitsSubmitAtOnceAndLeadingUpNumbersWait) {
  struct entry {
    std::string keys;
    std::vector<std::string> selections;  // "Your Selection: ..." in turn
    std::vector<int> tones;
    std::string submitted;  // the effect 200 ms after the last selection
  };
  const entry entries[] = {
      {"type 105\n", {"1", "10", "105"}, {200, 100, 600}, "wipe \"Tea+Milk+Sug: £0.25\""},
      {"type 0100\n", {"0", "1", "10", "100"}, {100, 200, 100, 100}, "wipe \"Tea+Milk: £0.25\""},
      {"type 20361\n",
       {"2", "20", "203", "2036", "20361"},
       {300, 100, 400, 700, 200},
       "wipe \"Close Encounters\""},
      {"type 203\npush Enter\n",
       {"2", "20", "203"},
       {300, 100, 400},
       "wipe \"Try Another Number\""},
      {"type 2035\n",
       {"2", "20", "203", "2035"},
       {300, 100, 400, 600},
       "wipe \"Try Another Number\""},
      {"type 608\npush Enter\n",
       {"6", "60", "608"},
       {700, 100, 900},
       "wipe \"Try Another Number\""},
      {"type 6081\n",
       {"6", "60", "608", "6081"},
       {700, 100, 900, 200},
       "wipe \"Try Another Number\""},
      {"type 12\npush Enter\n", {"1", "12"}, {200, 300}, "wipe \"Try Another Number\""},
      {"type 650\n", {"6", "65", "650"}, {700, 600, 100}, "wipe \"Try Another Number\""},
  };
  for (const entry &c : entries) {
    run_result r = run_script(mark + c.keys, noon);
    std::vector<std::string> selections, tones;
    std::vector<std::string> expectedselections, expectedtones;
    for (const std::string &s : c.selections)
      expectedselections.push_back("message \"Your Selection: " + s + "\"");
    for (int t : c.tones) expectedtones.push_back("tone " + std::to_string(t));
    for (const std::string &e : events(r)) {
      if (e.rfind("message \"Your Selection", 0) == 0) selections.push_back(e);
      if (e.rfind("tone ", 0) == 0 && e != "tone off") tones.push_back(e);
    }
    EXPECT_EQ(selections, expectedselections) << c.keys;
    EXPECT_EQ(tones, expectedtones) << c.keys;
    // nothing else is shown before the code is submitted
    std::vector<std::string> ev = events(r);
    size_t i = firstafterkeys(ev);
    ASSERT_LT(i, ev.size()) << c.keys;
    EXPECT_EQ(ev[i], c.submitted) << c.keys;
    EXPECT_EQ(at(r, c.submitted) - before(r, c.submitted), 200) << c.keys;
  }
}

// ---------------------------------------------------------------------------
// Refusals

TEST(Purchase, RefusedCodesShowTheirReasonThenTheReadyMessage) {
  struct refusal {
    std::string setup;  // operator settings before the code
    std::string code;
    std::string shown;  // the effect 200 ms after the code is submitted
    bool refused;
  };
  const std::string nocups = operatorsets({{8, zero}, {15, zero}, {9, zero}});
  const std::string notea = operatorsets({{11, zero}, {9, zero}, {10, zero}});
  const std::string nomilk = operatorsets({{9, zero}, {10, zero}});
  const std::string lessmilk = operatorsets({{9, 65535}});  // -1
  const std::string nosugar = operatorsets({{10, zero}});
  const refusal refusals[] = {
      {"", "type 12\npush Enter\n", "wipe \"Try Another Number\"", true},
      {"", "type 20361\n", "wipe \"Close Encounters\"", true},
      {"", "type 203\npush Enter\n", "wipe \"Try Another Number\"", true},
      {"", "type 608\npush Enter\n", "wipe \"Try Another Number\"", true},
      // no cups comes before the drink's own stock and the milk
      {nocups, "type 550\n", "reveal \"Sorry...No Cups\"", true},
      {nocups, "type 100\n", "reveal \"Sorry...No Cups\"", true},
      {nocups, "type 12\npush Enter\n", "wipe \"Try Another Number\"", true},
      // the drink's stock comes before the milk and the sugar
      {notea, "type 105\n", "reveal \"Sorry...Sold Out\"", true},
      {notea, "type 200\n", "reveal \"Sorry...No Milk\"", true},
      {notea, "type 400\n", "wipe \"Cold Orange: £0.40\"", false},
      // milk comes before the sugar
      {nomilk, "type 106\n", "reveal \"Sorry...No Milk\"", true},
      {nomilk, "type 115\n", "reveal \"Sorry...No Sugar\"", true},
      {nomilk, "type 110\n", "wipe \"Blck Tea: £0.25\"", false},
      {nomilk, "type 550\n", "wipe \"Hot Lemon: £0.40\"", false},
      {lessmilk, "type 300\n", "reveal \"Sorry...No Milk\"", true},
      {lessmilk, "type 210\n", "wipe \"Blck Coffee: £0.30\"", false},
      {nosugar, "type 305\n", "reveal \"Sorry...No Sugar\"", true},
      {nosugar, "type 216\n", "reveal \"Sorry...No Sugar\"", true},
      {nosugar, "type 100\n", "wipe \"Tea+Milk: £0.25\"", false},
      {nosugar, "type 210\n", "wipe \"Blck Coffee: £0.30\"", false},
      {nosugar, "type 450\n", "wipe \"Hot Orange: £0.40\"", false},
  };
  for (const refusal &c : refusals) {
    // a coin afterwards shows whether the machine is ready again or paying
    run_result r = run_script(c.setup + mark + c.code + "push 20p\n", noon);
    std::vector<std::string> ev = events(r);
    std::string what = c.setup + c.code;
    size_t i = firstafterkeys(ev);
    ASSERT_LT(i + 1, ev.size()) << what;
    EXPECT_EQ(ev[i], c.shown) << what;
    if (c.refused) {
      EXPECT_EQ(ev[i + 1], std::string("reveal ") + ready) << what;
      EXPECT_EQ(at(r, ev[i + 1]) - at(r, c.shown), effectpause(c.shown) + 1000) << what;
      EXPECT_TRUE(shows(r, "reveal \"Please Make Selection\"")) << what;
    } else {
      EXPECT_FALSE(shows(r, "reveal \"Please Make Selection\"")) << what;
      // the coin is taken: the amount still owed, in the drink's own format
      std::string drink = c.shown.substr(5, c.shown.find(':') - 5);
      EXPECT_EQ(ev[i + 1].rfind("message " + drink, 0), 0u) << what << ": " << ev[i + 1];
    }
  }
}

// ---------------------------------------------------------------------------
// Coins, Cancel and Return around a selection

TEST(Purchase, CoinsBeforeASelectionAreNeverTaken) {
  // before any code: the message and, 1000 ms after it, the ready message; no tone
  run_result r = run_script(std::string(mark) + "push 50p\npush Change\n", noon);
  std::vector<std::string> ev = events(r);
  ASSERT_GE(ev.size(), 2u);
  EXPECT_EQ(ev[0], "reveal \"Please Make Selection\"");
  EXPECT_EQ(ev[1], std::string("reveal ") + ready);
  EXPECT_EQ(at(r, ev[1]) - at(r, ev[0]), 350 + 1000);
  EXPECT_EQ(stashshown(r), (stash{0, 2, 3, 5, 6}));

  // while a code is half typed: the refusal tone, even with sound off, and the
  // code stays
  struct halftyped {
    const char *sound;
    std::vector<std::string> shown;
  };
  const halftyped cases[] = {
      {"",
       {"tone 200", "tone off", "message \"Your Selection: 1\"", "tone 100", "tone off", "tone 100",
        "tone off", "tone 100", "tone off", "message \"Your Selection: 10\"", "tone 100",
        "tone off", "message \"Your Selection: 100\"", "wipe \"Tea+Milk: £0.25\""}},
      {"push Off\n",
       {"message \"Your Selection: 1\"", "tone 100", "tone off", "tone 100", "tone off",
        "message \"Your Selection: 10\"", "message \"Your Selection: 100\"",
        "wipe \"Tea+Milk: £0.25\""}},
  };
  for (const halftyped &c : cases) {
    r = run_script(std::string(c.sound) + mark + "type 1\npush 5p\npush £1\ntype 00\n", noon);
    EXPECT_EQ(events(r), c.shown) << c.sound;
  }
}

TEST(Purchase, CancelDropsTheSelectionOnlyBeforeTheFirstCoin) {
  // Cancel while typing, and Cancel once priced: "Your Selection:", then ready
  for (const char *keys : {"type 1\n", "type 10\n", "type 100\n"}) {
    run_result r =
        run_script(std::string(mark) + keys + "push Cancel\npush 20p\npush Change\n", noon);
    EXPECT_TRUE(shows(r, "message \"Your Selection:\"")) << keys;
    EXPECT_TRUE(shows(r, "reveal \"Please Make Selection\"")) << keys;
    EXPECT_EQ(stashshown(r), (stash{0, 2, 3, 5, 6})) << keys;
  }

  // after a coin, Cancel (and the Change button, and digits) do nothing
  run_result r = run_script("type 100\npush 20p\n" + std::string(mark) +
                                "push Cancel\npush Change\ntype 5\npush Enter\npush 10p\n",
                            noon);
  std::vector<std::string> ev = events(r);
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev[0], "reveal \"Change: £0.05\"");
}

TEST(Purchase, ReturnPaysBackTheCoinsTaken) {
  struct refund {
    std::string coins;
    std::string change;  // the change message
    std::vector<std::string> paid;
    stash after;
  };
  const refund refunds[] = {
      {"push 20p\n", "Change: £0.20", {"tone 300"}, {0, 2, 3, 5, 6}},
      // two 10p coins come back as one 20p coin
      {"push 10p\npush 10p\n", "Change: £0.20", {"tone 300"}, {0, 2, 2, 7, 6}},
      {"push 10p\npush 5p\n", "Change: £0.15", {"tone 400", "tone 500"}, {0, 2, 3, 5, 6}},
  };
  for (const refund &c : refunds) {
    run_result r =
        run_script(std::string(mark) + "type 100\n" + c.coins + "push Return\npush Change\n", noon);
    std::vector<std::string> ev = events(r);
    auto from = std::find(ev.begin(), ev.end(), "reveal \"" + c.change + "\"");
    ASSERT_NE(from, ev.end()) << c.coins;
    std::vector<std::string> tones;
    auto returned = std::find(from, ev.end(), "reveal \"Coins Returned\"");
    ASSERT_NE(returned, ev.end()) << c.coins;
    for (auto e = from; e != returned; ++e)
      if (e->rfind("tone ", 0) == 0 && *e != "tone off") tones.push_back(*e);
    EXPECT_EQ(tones, c.paid) << c.coins;
    EXPECT_EQ(*(returned - 1), "message \"Change: £0.00\"") << c.coins;
    EXPECT_EQ(*(returned + 1), std::string("message ") + ready) << c.coins;
    EXPECT_EQ(at(r, *(returned + 1)) - at(r, *returned), 350 + 1000) << c.coins;
    EXPECT_FALSE(shows(r, "palette 59 52 41 25")) << c.coins;  // nothing served
    EXPECT_EQ(stashshown(r), c.after) << c.coins;
  }
}

// Six teas paid with 20p and 10p, each with a 5p coin in change, leave the
// stash without 5p coins: (0, 2, 9, 11, 0).
const std::string sixteas = repeat("type 100\npush 20p\npush 10p\n", 6);

using rgb = std::array<uint8_t, 3>;
const rgb lamp_out = {170, 0, 0};    // colour 4
const rgb lamp_lit = {255, 85, 85};  // colour 12

rgb lamp(const std::string &png) { return testsupport::read_png(png).at(560, 152); }

TEST(Purchase, TheExactChangeLightFollowsTheChangeTestAtEverySelection) {
  std::string first = testsupport::fresh_path("first.png");
  std::string lit = testsupport::fresh_path("lit.png");
  std::string refunded = testsupport::fresh_path("refunded.png");
  run_result r =
      run_script("type 100\nscreenshot " + first + "\npush Cancel\n" + sixteas + mark +
                     "push Change\npush Off\ntype 100\nscreenshot " + lit +
                     "\npush £1\npush Cancel\npush Return\nscreenshot " + refunded + "\n",
                 noon);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(stashshown(r), (stash{0, 2, 9, 11, 0}));
  EXPECT_EQ(lamp(first), lamp_out);
  EXPECT_EQ(lamp(lit), lamp_lit);  // 75p change would need a 5p coin
  EXPECT_EQ(lamp(refunded), lamp_out);

  // the £1 coin is refused with the tone, even with sound off, and the amount
  // owed is shown again; Cancel does nothing after it, and Return pays back
  // nothing
  const std::vector<std::string> expected = {
      "wipe \"Tea+Milk: £0.25\"",
      "tone 100",
      "tone off",
      "message \"Tea+Milk: £0.25\"",
      "reveal \"Change: £0.00\"",
      "reveal \"Coins Returned\"",
  };
  std::vector<std::string> ev = events(r);
  auto from = std::find(ev.begin(), ev.end(), expected[0]);
  ASSERT_NE(from, ev.end());
  ASSERT_EQ(ev.end() - from, 7);
  EXPECT_EQ(std::vector<std::string>(from, from + 6), expected);
  // the run has passed a minute by now
  EXPECT_EQ(ev.back().rfind("message \"Ready To Vend   12:0", 0), 0u) << ev.back();
}

// ---------------------------------------------------------------------------
// Prices that are not the usual ones

TEST(Purchase, ADrinkPricedAtNothingIsShownAndNeverServed) {
  run_result r = run_script(operatorsets({{6, zero}}) + mark + "type 100\npush 20p\n", noon);
  std::vector<std::string> ev = events(r);
  const std::vector<std::string> expected = {"wipe \"Tea+Milk: £0.00\"",
                                             std::string("reveal ") + ready,
                                             "reveal \"Please Make Selection\""};
  auto from = std::find(ev.begin(), ev.end(), expected[0]);
  ASSERT_NE(from, ev.end());
  EXPECT_EQ(std::vector<std::string>(from, from + std::min<long>(3, ev.end() - from)), expected);
  EXPECT_EQ(at(r, expected[1]) - at(r, expected[0]), effectpause(expected[0]) + 1000);
  EXPECT_FALSE(shows(r, "tone 40"));
}

TEST(Purchase, AFewPenceLeftOverAreNeitherOwedNorPaid) {
  struct leftover {
    long price;
    std::string coins;
    std::string change;
    std::vector<std::string> countdown;  // tones and messages of the change paid
  };
  const leftover leftovers[] = {
      {21, "push 20p\n", "Change: £-0.01", {}},
      {23, "push 20p\n", "Change: £-0.03", {}},
      {24, "push 20p\n", "Change: £-0.04", {}},
      {27, "push 20p\npush 5p\n", "Change: £-0.02", {}},
      {22,
       "push 50p\n",
       "Change: £0.28",
       {"tone 300", "tone off", "message \"Change: £0.08\"", "tone 500", "tone off",
        "message \"Change: £0.03\""}},
      {26, "push 10p\npush 20p\n", "Change: £0.04", {}},
  };
  for (const leftover &c : leftovers) {
    run_result r = run_script(operatorsets({{6, c.price}}) + mark + "type 110\n" + c.coins, noon);
    std::vector<std::string> ev = events(r);
    auto from = std::find(ev.begin(), ev.end(), "reveal \"" + c.change + "\"");
    auto serve = std::find(ev.begin(), ev.end(), "palette 59 30 14 8");  // black tea
    ASSERT_NE(from, ev.end()) << c.price;
    ASSERT_NE(serve, ev.end()) << c.price;
    EXPECT_EQ(std::vector<std::string>(from + 1, serve), c.countdown) << c.price;
  }
}

// ---------------------------------------------------------------------------
// Stock at the edge, sound off, time-out, the cup window

TEST(Purchase, TwoSugarsFromTheLastPortionLeaveTheSugarBelowNothing) {
  run_result r = run_script(operatorsets({{10, 1}}) + "type 106\npush 20p\npush 10p\n" + mark +
                                "type 105\ntype 100\npush Cancel\n" + showstock,
                            noon);
  EXPECT_TRUE(shows(r, "reveal \"Sorry...No Sugar\""));
  EXPECT_TRUE(shows(r, "wipe \"Tea+Milk: £0.25\""));
  EXPECT_EQ(shown(r, "Sugar Left: "), -1);
  EXPECT_EQ(shown(r, "Milk Left: "), 9);
  EXPECT_EQ(shown(r, "Tea Left: "), 9);
  EXPECT_EQ(shown(r, "Cups Left: "), 9);
}

TEST(Purchase, WithSoundOffOnlyTheRefusalToneSounds) {
  const std::string purchase = "type 10\npush 5p\ntype 6\npush 20p\npush 10p\n";
  run_result on = run_script(std::string(mark) + purchase, noon);
  run_result off = run_script(std::string("push Off\n") + mark + purchase, noon);
  std::vector<std::string> tones, quiet;
  for (const std::string &e : events(off))
    if (e.rfind("tone", 0) == 0)
      tones.push_back(e);
    else
      quiet.push_back(e);
  EXPECT_EQ(tones, (std::vector<std::string>{"tone 100", "tone off"}));  // the 5p while typing
  // the same messages and pictures, only silent
  std::vector<std::string> loud;
  for (const std::string &e : events(on))
    if (e.rfind("tone", 0) != 0) loud.push_back(e);
  EXPECT_EQ(quiet, loud);
  EXPECT_TRUE(shows(off, "reveal \"Thank You\""));
  EXPECT_EQ(at(off, "reveal \"Thank You\"") - at(off, "palette 59 52 41 25"),
            at(on, "reveal \"Thank You\"") - at(on, "palette 59 52 41 25"));
}

TEST(Purchase, TheTimeOutNeverTakesMoneyThatIsIn) {
  // a Cancel before leaves the machine counting idle passes when ready
  for (const char *before : {"", "type 1\npush Cancel\n"}) {
    run_result r = run_script(std::string(before) + mark +
                                  "type 100\npush 20p\npasses 110000\npush Return\npush Change\n",
                              noon);
    std::vector<std::string> ev = events(r);
    auto owed = std::find(ev.begin(), ev.end(), "message \"Tea+Milk: £0.05\"");
    ASSERT_NE(owed, ev.end()) << before;
    ASSERT_NE(owed + 1, ev.end()) << before;
    EXPECT_EQ(*(owed + 1), "reveal \"Change: £0.20\"") << before;  // nothing in between
    EXPECT_TRUE(shows(r, "reveal \"Coins Returned\"")) << before;
    EXPECT_EQ(stashshown(r), (stash{0, 2, 3, 5, 6})) << before;
  }
  // without money a selection times out; after a Cancel while typing the
  // ready machine times out too, but not after a Cancel of a priced selection
  struct idle {
    const char *keys;
    bool timesout;
  };
  const idle idles[] = {
      {"type 100\n", true},
      {"type 10\n", true},
      {"type 10\npush Cancel\n", true},
      {"type 100\npush Cancel\n", false},
  };
  for (const idle &c : idles) {
    run_result r = run_script(std::string(mark) + c.keys + "passes 100000\n", noon);
    EXPECT_EQ(shows(r, std::string("reveal ") + ready), c.timesout) << c.keys;
  }
  run_result r = run_script(std::string(mark) + "type 100\npasses 100000\npush 20p\n", noon);
  EXPECT_TRUE(shows(r, "reveal \"Please Make Selection\""));
}

TEST(Purchase, TheCupIsClearedOnThe9999thPassAfterTheVend) {
  std::string empty = testsupport::fresh_path("empty.png");
  std::string served = testsupport::fresh_path("served.png");
  std::string cleared = testsupport::fresh_path("cleared.png");
  run_result r =
      run_script("screenshot " + empty + "\ntype 100\npush 20p\npush 10p\npasses 9998\n" +
                     "screenshot " + served + "\npasses 1\nscreenshot " + cleared + "\n",
                 noon);
  ASSERT_EQ(r.status, 0) << r.err;
  testsupport::picture before = testsupport::read_png(empty);
  testsupport::picture cup = testsupport::read_png(served);
  testsupport::picture after = testsupport::read_png(cleared);
  ASSERT_EQ(before.width, 640);
  int differ = 0, remain = 0;
  for (int y = 148; y <= 402; y++)
    for (int x = 24; x <= 218; x++) {
      differ += cup.at(x, y) != before.at(x, y);
      remain += after.at(x, y) != before.at(x, y);
    }
  EXPECT_GT(differ, 1000);  // the filled cup still stands there
  EXPECT_EQ(remain, 0);
}

}  // namespace
