// Operator mode end to end, through the headless backend: entering it with
// the operator code, browsing and wrapping, typing and storing settings, the
// clock, Exit+Save, and the operator code as a setting of the installation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"

namespace {

using testsupport::run_result;
using testsupport::run_script;
using texts = std::vector<std::string>;

const std::vector<std::string> at_1435 = {"--clock", "14:35:40"};
const char operator_code[] = "type 6082\n";
const char entered[] = "message \"Exit+Save\"";

std::string times(int n, const std::string &line) {
  std::string s;
  for (int i = 0; i < n; i++) s += line;
  return s;
}
std::string ups(int n) { return times(n, "push Up\n"); }
std::string dns(int n) { return times(n, "push Dn\n"); }

bool is_shown(const std::string &text) {
  for (const char *effect : {"message ", "wipe ", "scroll ", "reveal "})
    if (text.starts_with(effect)) return true;
  return false;
}

// Everything the display showed after the first showing of marker, as
// "<effect> \"<text>\"".
texts shown_after(const run_result &r, const std::string &marker) {
  texts found;
  bool seen = false;
  for (const testsupport::trace_line &t : r.trace) {
    if (!is_shown(t.text)) continue;
    if (seen) found.push_back(t.text);
    if (t.text == marker) seen = true;
  }
  return found;
}

// The trace line with exactly this text (ms -1 when there is none).
testsupport::trace_line find(const run_result &r, const std::string &text) {
  for (const testsupport::trace_line &t : r.trace)
    if (t.text == text) return t;
  return {-1, ""};
}

// A script in operator mode from Exit+Save on, and what it showed from there.
run_result in_operator_mode(const std::string &keys,
                            const std::vector<std::string> &args = at_1435) {
  run_result r = run_script(operator_code + keys, args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(find(r, entered).ms, -1) << keys;
  return r;
}

TEST(OperatorMode, TheOperatorCodeScrollsOperatorModeAndShowsExitSaveASecondLater) {
  run_result r = in_operator_mode("");
  testsupport::trace_line typed = find(r, "message \"Your Selection: 6082\"");
  testsupport::trace_line scrolled = find(r, "scroll \"Operator Mode\"");
  testsupport::trace_line exitsave = find(r, entered);
  ASSERT_NE(typed.ms, -1);
  EXPECT_EQ(scrolled.ms, typed.ms + 200);
  // the scroll's 131 frames of 10 ms, then 1000 ms
  EXPECT_GE(exitsave.ms, scrolled.ms + 1310 + 1000);
  EXPECT_LE(exitsave.ms, scrolled.ms + 1310 + 1000 + 1);
  EXPECT_EQ(shown_after(r, "message \"Your Selection: 6082\""),
            (texts{"scroll \"Operator Mode\"", entered}));
}

TEST(OperatorMode, UpAndDnBrowseTheSettingsAndWrapToExitSave) {
  struct browse {
    std::string keys;
    texts shown;
  };
  const browse cases[] = {
      // Up runs through the prices and the clock, read when reached
      {ups(5) + "clock 16:07:00\n" + ups(3),
       {"message \"Tea Price: 25p\"", "message \"Coffee Price: 30p\"",
        "message \"Choc Price: 35p\"", "message \"Orange Price: 40p\"",
        "message \"Lemon Price: 40p\"", "message \"Time Mins: 07\"", "message \"Time Hours: 16\"",
        entered}},
      // Dn runs through the stock levels
      {dns(9),
       {"message \"Cups Left: 10\"", "message \"Milk Left: 10\"", "message \"Sugar Left: 10\"",
        "message \"Tea Left: 10\"", "message \"Coffee Left: 10\"", "message \"Choc Left: 10\"",
        "message \"Orange Left: 10\"", "message \"Lemon Left: 10\"", entered}},
      // below Exit+Save Dn leads back to it, above it Up does
      {ups(2) + dns(2),
       {"message \"Tea Price: 25p\"", "message \"Coffee Price: 30p\"", "message \"Tea Price: 25p\"",
        entered}},
      {dns(2) + ups(2),
       {"message \"Cups Left: 10\"", "message \"Milk Left: 10\"", "message \"Cups Left: 10\"",
        entered}},
      // Dn onto the minutes reads the clock again
      {ups(7) + "clock 10:59\n" + dns(2),
       {"message \"Tea Price: 25p\"", "message \"Coffee Price: 30p\"",
        "message \"Choc Price: 35p\"", "message \"Orange Price: 40p\"",
        "message \"Lemon Price: 40p\"", "message \"Time Mins: 35\"", "message \"Time Hours: 14\"",
        "message \"Time Mins: 59\"", "message \"Lemon Price: 40p\""}},
  };
  for (const browse &c : cases) {
    run_result r = in_operator_mode(c.keys);
    EXPECT_EQ(shown_after(r, entered), c.shown) << c.keys;
  }
}

TEST(OperatorMode, DigitsTypeANewSettingThatEnterStoresAndCancelDrops) {
  struct typing {
    std::string keys;
    texts shown;
  };
  const typing cases[] = {
      {"push Up\ntype 45\npush Up\npush Dn\npush Enter\npush Dn\n",  // Up, Dn wait for Enter
       {"message \"Tea Price: 25p\"", "message \"Tea Price: 4p\"", "message \"Tea Price: 45p\"",
        "reveal \"Tea Price: 45p\"", entered}},
      {"push Up\ntype 7\npush Cancel\npush Up\n",
       {"message \"Tea Price: 25p\"", "message \"Tea Price: 7p\"", "reveal \"Tea Price: 25p\"",
        "message \"Coffee Price: 30p\""}},
      // a first 0 shows 0 but types nothing: Enter does nothing, Up still browses
      {"push Up\ntype 0\npush Enter\npush Up\n",
       {"message \"Tea Price: 25p\"", "message \"Tea Price: 0p\"",
        "message \"Coffee Price: 30p\""}},
      {"push Up\ntype 05\npush Enter\n",
       {"message \"Tea Price: 25p\"", "message \"Tea Price: 0p\"", "message \"Tea Price: 5p\"",
        "reveal \"Tea Price: 5p\""}},
      // digits on Exit+Save are ignored
      {"type 12\npush Up\n", {"message \"Tea Price: 25p\""}},
      // the low 16 bits, read as a signed number, are what is shown and stored
      {"push Dn\ntype 40000\npush Enter\n",
       {"message \"Cups Left: 10\"", "message \"Cups Left: 4\"", "message \"Cups Left: 40\"",
        "message \"Cups Left: 400\"", "message \"Cups Left: 4000\"",
        "message \"Cups Left: -25536\"", "reveal \"Cups Left: -25536\""}},
      {"push Dn\ntype 65536\npush Enter\n",
       {"message \"Cups Left: 10\"", "message \"Cups Left: 6\"", "message \"Cups Left: 65\"",
        "message \"Cups Left: 655\"", "message \"Cups Left: 6553\"", "message \"Cups Left: 0\"",
        "reveal \"Cups Left: 0\""}},
      // keys that do not apply do nothing, browsing or typing
      {"push Up\npush Enter\npush Cancel\npush Return\npush £1\npush Change\n",
       {"message \"Tea Price: 25p\""}},
      {"push Dn\ntype 3\npush Return\npush 50p\npush Change\npush Enter\n",
       {"message \"Cups Left: 10\"", "message \"Cups Left: 3\"", "reveal \"Cups Left: 3\""}},
  };
  for (const typing &c : cases) {
    run_result r = in_operator_mode(c.keys);
    EXPECT_EQ(shown_after(r, entered), c.shown) << c.keys;
    // operator mode sounds no key tones
    int64_t from = find(r, entered).ms;
    for (const testsupport::trace_line &t : r.lines("tone "))
      EXPECT_LT(t.ms, from) << c.keys << ": " << t.text;
  }
}

TEST(OperatorMode, ANewHourOrMinuteMovesTheClockAtOnce) {
  struct setting {
    std::string keys;  // from Exit+Save to the entry, and the digits
    std::string clock;
    std::string stored;
  };
  const std::string hours = ups(7), minutes = ups(6);
  const setting cases[] = {
      {hours + "type 9\n", "clock 09:35:40", "reveal \"Time Hours: 09\""},
      {hours + "type 30\n", "clock 06:35:40", "reveal \"Time Hours: 30\""},  // the next day
      {minutes + "type 5\n", "clock 14:05:40", "reveal \"Time Mins: 05\""},
      {minutes + "type 75\n", "clock 15:15:40", "reveal \"Time Mins: 75\""},
      // the clock moves by the whole number typed, in 32-bit seconds: 2^32 - 65537
      // hours is 7 hours back; the setting keeps its low 16 bits
      {hours + "type 4294901759\n", "clock 07:35:40", "reveal \"Time Hours: -1\""},
  };
  for (const setting &c : cases) {
    // the clock set just before Enter, so that its seconds are known
    run_result r = in_operator_mode(c.keys + "clock 14:35:40\npush Enter\n");
    texts clocks;
    for (const testsupport::trace_line &t : r.lines("clock ")) clocks.push_back(t.text);
    EXPECT_EQ(clocks, texts{c.clock}) << c.keys;
    texts shown = shown_after(r, entered);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), c.stored) << c.keys;
  }
}

TEST(OperatorMode, AnHourPastMidnightStaysInTheSettingUntilUpReadsTheClock) {
  run_result r = in_operator_mode(ups(7) + "type 30\npush Enter\n" +
                                  "type 1\npush Cancel\n" +  // shows what is stored
                                  "push Dn\npush Up\n");
  texts shown = shown_after(r, "reveal \"Time Hours: 30\"");
  EXPECT_EQ(shown, (texts{"message \"Time Hours: 01\"", "reveal \"Time Hours: 30\"",
                          "message \"Time Mins: 35\"", "message \"Time Hours: 06\""}));
}

TEST(OperatorMode, ExitSaveSavesAndShowsTheReadyMessageWithTheNewTime) {
  run_result r = in_operator_mode(ups(7) + "type 9\npush Enter\n" + ups(1) + "push Enter\n");
  testsupport::trace_line saved = find(r, "message \"Changes Saved\"");
  testsupport::trace_line ready = find(r, "reveal \"Ready To Vend    9:35\"");
  ASSERT_NE(saved.ms, -1);
  EXPECT_GE(ready.ms, saved.ms + 1000);
  EXPECT_LE(ready.ms, saved.ms + 1001);
  EXPECT_EQ(shown_after(r, "reveal \"Time Hours: 09\""),
            (texts{entered, "message \"Changes Saved\"", "reveal \"Ready To Vend    9:35\""}));

  // the machine is ready for customers again
  r = in_operator_mode("push Enter\ntype 110\n");
  EXPECT_EQ(shown_after(r, "message \"Changes Saved\""),
            (texts{"reveal \"Ready To Vend   14:35\"", "message \"Your Selection: 1\"",
                   "message \"Your Selection: 11\"", "message \"Your Selection: 110\"",
                   "wipe \"Blck Tea: \xC2\xA3"
                   "0.25\""}));
}

texts wipes_and_reveals(const run_result &r, const std::string &after) {
  texts found;
  for (const std::string &t : shown_after(r, after))
    if (t.starts_with("wipe ") || t.starts_with("reveal \"Sorry")) found.push_back(t);
  return found;
}

TEST(OperatorMode, PricesTakeEffectAtExitSaveAndStockLevelsAtOnce) {
  // lemon 41p ... tea 45p, each from its own entry; no sugar left
  std::string settings =
      "push Up\ntype 45\npush Enter\npush Up\ntype 44\npush Enter\n"
      "push Up\ntype 43\npush Enter\npush Up\ntype 42\npush Enter\n"
      "push Up\ntype 41\npush Enter\n" +
      dns(5) + dns(3) + "type 65536\npush Enter\n" + ups(3);
  std::string customers =
      "type 110\npush Cancel\ntype 210\npush Cancel\ntype 300\npush Cancel\n"
      "type 400\npush Cancel\ntype 550\npush Cancel\ntype 105\n";
  const std::string pound = "\xC2\xA3";
  texts before = {
      "wipe \"Blck Tea: " + pound + "0.25\"",    "wipe \"Blck Coffee: " + pound + "0.30\"",
      "wipe \"H.Chocolate: " + pound + "0.35\"", "wipe \"Cold Orange: " + pound + "0.40\"",
      "wipe \"Hot Lemon: " + pound + "0.40\"",   "wipe \"Tea+Milk+Sug: " + pound + "0.25\""};
  texts after = {
      "wipe \"Blck Tea: " + pound + "0.45\"",    "wipe \"Blck Coffee: " + pound + "0.44\"",
      "wipe \"H.Chocolate: " + pound + "0.43\"", "wipe \"Cold Orange: " + pound + "0.42\"",
      "wipe \"Hot Lemon: " + pound + "0.41\"",   "reveal \"Sorry...No Sugar\""};

  // the settings leave the prices, the stock and the menu board as they were
  // until Exit+Save: the only way back to the customers
  std::string start = testsupport::fresh_path("start.png"),
              set = testsupport::fresh_path("set.png"),
              saved = testsupport::fresh_path("saved.png");
  run_result r = run_script("screenshot " + start + "\n" + customers + "push Cancel\n" +
                                operator_code + settings + "screenshot " + set + "\n" +
                                "push Enter\nscreenshot " + saved + "\n" + customers,
                            at_1435);
  ASSERT_EQ(r.status, 0) << r.err;
  texts seen = wipes_and_reveals(r, "message \"Ready To Vend   14:35\"");
  texts expected = before;
  expected.insert(expected.end(), after.begin(), after.end());
  EXPECT_EQ(seen, expected);

  // the menu board shows the sugar out only from Exit+Save on
  testsupport::picture p0 = testsupport::read_png(start), p1 = testsupport::read_png(set),
                       p2 = testsupport::read_png(saved);
  ASSERT_EQ(p0.width, 640);
  ASSERT_EQ(p1.width, 640);
  ASSERT_EQ(p2.width, 640);
  int changed_before = 0, changed_after = 0;
  for (int y = 140; y <= 400; y++)
    for (int x = 245; x <= 620; x++) {
      changed_before += p1.at(x, y) != p0.at(x, y);
      changed_after += p2.at(x, y) != p0.at(x, y);
    }
  EXPECT_EQ(changed_before, 0);
  EXPECT_GT(changed_after, 0);
}

TEST(OperatorMode, AStockLevelEnteredGovernsTheNextCustomer) {
  struct stock {
    int entry;  // Dn presses from Exit+Save
    std::string code;
    std::string refusal;
  };
  const stock cases[] = {
      {1, "100", "reveal \"Sorry...No Cups\""},  {2, "100", "reveal \"Sorry...No Milk\""},
      {3, "116", "reveal \"Sorry...No Sugar\""}, {4, "110", "reveal \"Sorry...Sold Out\""},
      {5, "210", "reveal \"Sorry...Sold Out\""}, {6, "300", "reveal \"Sorry...Sold Out\""},
      {7, "450", "reveal \"Sorry...Sold Out\""}, {8, "500", "reveal \"Sorry...Sold Out\""},
  };
  for (const stock &c : cases) {
    // 65536 stores 0
    run_result r = in_operator_mode(dns(c.entry) + "type 65536\npush Enter\n" + ups(c.entry) +
                                    "push Enter\ntype " + c.code + "\n");
    texts refused = wipes_and_reveals(r, "message \"Changes Saved\"");
    EXPECT_EQ(refused, texts{c.refusal}) << c.entry;
  }
}

// ---------------------------------------------------------------------------
// The operator code as a setting

testsupport::environment code_setting(const std::string &value) {
  return {"QUAFFOMAT_OPERATOR_CODE=" + value};
}

TEST(OperatorCode, AConfiguredCodeOpensOperatorModeAndTheDefaultIsThenNoCode) {
  struct typing {
    std::string code;
    std::string keys;
    texts shown;
  };
  const typing cases[] = {
      {"7123",
       "type 7123\n",
       {"message \"Your Selection: 7\"", "message \"Your Selection: 71\"",
        "message \"Your Selection: 712\"", "message \"Your Selection: 7123\"",
        "scroll \"Operator Mode\"", entered}},
      // 608 no longer waits for a fourth digit
      {"7123",
       "type 608\n",
       {"message \"Your Selection: 6\"", "message \"Your Selection: 60\"",
        "message \"Your Selection: 608\"", "wipe \"Try Another Number\"",
        "reveal \"Ready To Vend   14:35\""}},
      {"7123",
       "type 712\npush Enter\n",
       {"message \"Your Selection: 7\"", "message \"Your Selection: 71\"",
        "message \"Your Selection: 712\"", "wipe \"Try Another Number\"",
        "reveal \"Ready To Vend   14:35\""}},
      // the hidden code's lead-up may share its first three digits
      {"2035",
       "type 2035\n",
       {"message \"Your Selection: 2\"", "message \"Your Selection: 20\"",
        "message \"Your Selection: 203\"", "message \"Your Selection: 2035\"",
        "scroll \"Operator Mode\"", entered}},
      {"9999",
       "type 9999\n",
       {"message \"Your Selection: 9\"", "message \"Your Selection: 99\"",
        "message \"Your Selection: 999\"", "message \"Your Selection: 9999\"",
        "scroll \"Operator Mode\"", entered}},
  };
  for (const typing &c : cases) {
    run_result r = run_script(c.keys, at_1435, code_setting(c.code));
    EXPECT_EQ(r.status, 0) << c.code << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.code;
    EXPECT_EQ(shown_after(r, "message \"Ready To Vend   14:35\""), c.shown) << c.keys;
    EXPECT_EQ(r.out.find(c.code), std::string::npos) << c.code;
  }
}

TEST(OperatorCode, AnUnusableSettingStopsTheMachineWithoutRepeatingIt) {
  const char *const unusable[] = {
      "608",    // too short
      "60820",  // too long
      "0123",   // a first 0
      "1005",   // 100 is a drink
      "5500",   // so is 550
      "2036",   // the hidden code's lead-up
      "60a2",   // not all digits
      "6082 ",  // nor this
      "",       // set, but empty
  };
  for (const char *value : unusable) {
    std::string shot = testsupport::fresh_path("shot.png");
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--clock", "12:00"}, std::vector<std::string>{}}) {
      run_result r =
          args.empty()
              // the window backend: refused before any window opens
              ? testsupport::run_program({}, "",
                                         {"QUAFFOMAT_OPERATOR_CODE=" + std::string(value),
                                          "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=none"})
              : run_script("screenshot " + shot + "\n", args, code_setting(value));
      EXPECT_EQ(r.status, 2) << '"' << value << '"';
      EXPECT_EQ(r.out, "") << '"' << value << '"';
      ASSERT_FALSE(r.err.empty()) << '"' << value << '"';
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
      EXPECT_NE(r.err.find("QUAFFOMAT_OPERATOR_CODE"), std::string::npos) << r.err;
      if (*value != 0) {
        EXPECT_EQ(r.err.find(value), std::string::npos) << r.err;
      }
      EXPECT_TRUE(r.trace.empty()) << '"' << value << '"';
    }
    EXPECT_EQ(testsupport::read_png(shot).width, 0) << '"' << value << '"';  // nothing ran
  }
}

TEST(OperatorCode, HelpNamesTheSettingAndItsDefaultButNeverTheConfiguredValue) {
  run_result r = testsupport::run_program({"--help"}, "", code_setting("7391"));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("QUAFFOMAT_OPERATOR_CODE"), std::string::npos);
  EXPECT_NE(r.out.find("6082"), std::string::npos);
  EXPECT_EQ(r.out.find("7391"), std::string::npos);
  EXPECT_EQ(r.err, "");

  r = testsupport::run_program({"--help"}, "", code_setting("60a2"));  // unusable
  EXPECT_EQ(r.out.find("60a2"), std::string::npos);
  EXPECT_EQ(r.err.find("60a2"), std::string::npos);
}

}  // namespace
