// The main loop end to end, through the headless backend: its press and
// release edges, the dispatch, start-up, the ways a run ends, and the virtual
// time and sound of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/loop.h"
#include "app/machine.h"
#include "app/options.h"
#include "support/captures.h"
#include "support/run.h"
#include "support/screen.h"

namespace {

using testsupport::run_result;
using testsupport::run_script;

const char farewell[] =
    "Thanks for using Quaffomat\n"
    "by Zorvanelli.  Also - Thanks to the following people:\n\n"
    "Plimbleton      - For moral support & ideas for cup graphics\n"
    "Brundockmoore   - For making _my_ program look good! :-)\n"
    "Quessalyvandrin - for accepting that \xC2\xA3"
    "20 bribe...\n\n";

const std::vector<std::string> noon = {"--clock", "12:00"};

std::vector<int> dispatched(const run_result &r) {
  std::vector<int> codes;
  for (const testsupport::trace_line &t : r.lines("button "))
    codes.push_back(std::stoi(t.text.substr(7)));
  return codes;
}

TEST(MainLoop, PressAndReleaseOnTheSameButtonDispatchItsCode) {
  struct run {
    const char *script;
    std::vector<int> codes;
  };
  // "1" is the face (10, 10)-(30, 30); On (400, 420)-(450, 450); Off (455, 420)-(505, 450)
  const run runs[] = {
      {"push On\npush Off\n", {15, 16}},
      {"click 300 300\n", {0}},               // outside every button
      {"press 11 11\nrelease 29 29\n", {5}},  // the innermost pixels are inside
      {"press 20 20\nrelease 35 20\n", {}},   // on, then off
      {"press 35 20\nrelease 20 20\n", {}},   // off, then on
      {"press 20 20\nrelease 10 20\n", {}},   // released on the left outline
      {"press 20 20\nrelease 20 30\n", {}},   // released on the bottom outline
      {"press 30 20\nrelease 30 20\n", {0}},  // both on the outline: outside
      {"press 425 435\nmove 300 300\nmove 480 435\nmove 425 435\nrelease 425 435\n", {15}},
      {"press 425 435\npress 480 435\nrelease 480 435\n", {}},  // held on: no second press
      {"press 425 435\nrelease 480 435\npress 480 435\nrelease 480 435\n", {16}},
      {"release 425 435\nrelease 425 435\n", {}},  // a release with no press
  };
  for (const run &c : runs) {
    run_result r = run_script(c.script, noon);
    EXPECT_EQ(r.status, 0) << c.script;
    EXPECT_EQ(dispatched(r), c.codes) << c.script;
    EXPECT_EQ(r.out, farewell) << c.script;
  }
}

TEST(MainLoop, OutsideEveryButtonTracesButtonZero) {
  run_result r = run_script("click 300 300\n", noon);
  ASSERT_EQ(r.lines("button ").size(), 1u);
  EXPECT_EQ(r.lines("button ")[0].text, "button 0");
}

TEST(MainLoop, QuitEndsTheRunAndTheFarewellFollowsEveryEnd) {
  run_result r = run_script("push On\npush QUIT!!\npush Off\n", noon);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dispatched(r), (std::vector<int>{15, 3}));  // nothing after QUIT!!
  EXPECT_EQ(r.out, farewell);
  EXPECT_EQ(r.err, "");

  r = run_script("push On\n", noon);  // the script just ends
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, farewell);

  r = testsupport::run_program({"--headless"});  // no script: start-up, then the end
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, farewell);

  std::string trace = testsupport::fresh_path("trace");
  r = testsupport::run_program({"--headless", "--script", "-", "--trace", trace}, "push Off\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, farewell);
  EXPECT_NE(testsupport::read_file(trace).find(" button 16\n"), std::string::npos);
}

TEST(MainLoop, WithoutAMouseTheMachineStopsAtStartUp) {
  run_result r = run_script("push On\n", {"--no-mouse"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Mouse Initialisation Failed");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.lines("button").empty());
}

TEST(MainLoop, OnAndOffSetTheSoundSwitch) {
  testsupport::open_headless_screen();
  machine m;
  initmachine(&m, default_operator_code);
  ASSERT_EQ(m.snd, 1);
  dispatch(&m, button_off);
  EXPECT_EQ(m.snd, 0);
  dispatch(&m, button_off);
  EXPECT_EQ(m.snd, 0);
  dispatch(&m, button_on);
  EXPECT_EQ(m.snd, 1);
  EXPECT_EQ(m.QUIT, 0);
  dispatch(&m, button_quit);
  EXPECT_EQ(m.QUIT, 1);
}

using rgb = std::array<uint8_t, 3>;
const rgb background = {0, 0, 170};  // colour 1, EGA blue
const rgb light_grey = {170, 170, 170};
const rgb dark_grey = {85, 85, 85};
const rgb white = {255, 255, 255};

TEST(MainLoop, StartUpShowsTheRaisedButtonsOnTheBackground) {
  std::string shot = testsupport::fresh_path("startup.png");
  run_result r = run_script("screenshot " + shot + "\n", noon);
  ASSERT_EQ(r.status, 0) << r.err;
  testsupport::picture p = testsupport::read_png(shot);
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 480);
  for (int c = 1; c <= AmountOfButtons; c++) {
    const buttonlayout &b = buttonlayouts[c];
    SCOPED_TRACE(c);
    EXPECT_EQ(p.at(b.x1, b.y1), light_grey);
    EXPECT_EQ(p.at(b.x2, b.y2), light_grey);
    EXPECT_EQ(p.at(b.x1 - 1, b.y1 - 1), white);
    EXPECT_EQ(p.at(b.x1 - 2, b.y1 - 2), background);
    EXPECT_EQ(p.at(b.x2 + 1, b.y2), dark_grey);
    EXPECT_EQ(p.at(b.x2 + 2, b.y2 + 2), dark_grey);
  }
  for (auto [x, y] : {std::pair{1, 1}, {95, 2}, {636, 300}, {1, 478}})
    EXPECT_EQ(p.at(x, y), background) << x << "," << y;

  // the six colours recoloured at start-up, through each index's hardware colour
  std::vector<std::string> palette;
  for (const testsupport::trace_line &t : r.lines("palette ")) palette.push_back(t.text);
  ASSERT_GE(palette.size(), 6u);
  palette.resize(6);
  EXPECT_EQ(palette, (std::vector<std::string>{"palette 58 63 40 19", "palette 2 50 31 0",
                                               "palette 62 22 61 11", "palette 57 12 45 2",
                                               "palette 5 54 12 46", "palette 61 58 35 34"}));
}

TEST(MainLoop, AHeldButtonShowsPressedAndAReleaseOffItRestoresThePicture) {
  std::string before = testsupport::fresh_path("before.png");
  std::string held = testsupport::fresh_path("held.png");
  std::string after = testsupport::fresh_path("after.png");
  run_result r = run_script("screenshot " + before + "\npress 20 20\nscreenshot " + held +
                                "\nrelease 35 20\nscreenshot " + after + "\n",
                            noon);
  ASSERT_EQ(r.status, 0) << r.err;
  testsupport::picture a = testsupport::read_png(before), h = testsupport::read_png(held),
                       z = testsupport::read_png(after);
  ASSERT_EQ(h.width, 640);
  EXPECT_EQ(h.at(9, 9), dark_grey);     // the inner top, dark while pressed
  EXPECT_EQ(h.at(8, 8), dark_grey);     // the outer top
  EXPECT_EQ(h.at(31, 30), light_grey);  // the face has grown over the inner right
  EXPECT_NE(a.rgb, h.rgb);
  EXPECT_EQ(a.rgb, z.rgb);
  EXPECT_TRUE(dispatched(r).empty());
}

// When the two clicks outside every button were dispatched.
std::vector<int64_t> click_times(const std::string &between) {
  run_result r = run_script("click 300 300\n" + between + "click 300 300\n", noon);
  std::vector<int64_t> ms;
  for (const testsupport::trace_line &t : r.lines("button 0")) ms.push_back(t.ms);
  return ms;
}

TEST(MainLoop, WaitsAndPassesTakeTheirVirtualTime) {
  struct gap {
    const char *between;
    int64_t ms;  // from one dispatch to the next, give or take a millisecond
  };
  // each click takes two passes of 400 us (press, release) besides what lies between
  const gap gaps[] = {{"", 0},
                      {"wait 1000\n", 1000},
                      {"passes 2500\n", 1000},
                      {"wait 250\nwait 250\n", 500},
                      {"passes 0\nwait 0\n", 0}};
  for (const gap &g : gaps) {
    std::vector<int64_t> ms = click_times(g.between);
    ASSERT_EQ(ms.size(), 2u) << g.between;
    EXPECT_GE(ms[1] - ms[0], g.ms) << g.between;
    EXPECT_LE(ms[1] - ms[0], g.ms + 2) << g.between;
  }
}

struct wav {
  bool ok = false;
  int64_t samples = 0;
};

// A plain 16-bit mono WAV file at 48 kHz, and its length.
wav read_wav(const std::string &path) {
  testsupport::sound s = testsupport::read_sound(path, false);
  wav w;
  w.ok = s.ok && !s.rf64 && s.pcm16 && s.channels == 1 && s.rate == 48000;
  w.samples = s.frames;
  return w;
}

TEST(MainLoop, TheSoundCaptureLastsAsLongAsTheRun) {
  std::string short_run = testsupport::fresh_path("short.wav");
  std::string long_run = testsupport::fresh_path("long.wav");
  run_result a = run_script("wait 10\n", {"--clock", "12:00", "--wav", short_run});
  run_result b = run_script("wait 3010\n", {"--clock", "12:00", "--wav", long_run});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  wav s = read_wav(short_run), l = read_wav(long_run);
  ASSERT_TRUE(s.ok);
  ASSERT_TRUE(l.ok);
  EXPECT_GE(s.samples, 10 * 48);
  // three seconds more of virtual time, to within one pass (19.2 samples)
  EXPECT_NEAR(l.samples - s.samples, 3 * 48000, 20);

  // A sound file that could not be written is refused before anything runs.
  run_result c = run_script("wait 10\n", {"--wav", testsupport::fresh_path("nowhere") + "/x.wav"});
  EXPECT_EQ(c.status, 2);
  EXPECT_NE(c.err.find("cannot write the sound file"), std::string::npos);
  EXPECT_EQ(std::count(c.err.begin(), c.err.end(), '\n'), 1);
  EXPECT_TRUE(c.lines("button").empty());
}

TEST(MainLoop, TheSoundCapturePlacesEachToneAtItsVirtualTime) {
  std::string path = testsupport::fresh_path("tone.wav");
  ASSERT_EQ(testsupport::start_headless({.wav_path = path.c_str()}), 0);
  plat::delay(50);
  plat::sound(1000);
  plat::delay(100);
  plat::nosound();
  plat::delay(50);
  plat::finish();

  ASSERT_TRUE(read_wav(path).ok);
  testsupport::sound s = testsupport::read_sound(path);
  ASSERT_EQ(s.samples.size(), 9600u);  // 200 ms at 48 kHz
  auto sample = [&](int i) { return s.samples[i]; };
  auto silent = [&](int from, int to) {
    for (int i = from; i < to; i++)
      if (sample(i) != 0) return false;
    return true;
  };
  EXPECT_TRUE(silent(0, 2400));  // the first 50 ms
  EXPECT_FALSE(silent(2400, 2410));
  int crossings = 0;
  for (int i = 2401; i < 7200; i++) crossings += (sample(i - 1) < 0) != (sample(i) < 0);
  EXPECT_NEAR(crossings, 200, 2);        // 1000 Hz for 100 ms
  EXPECT_TRUE(silent(7200 + 96, 9600));  // silent again after a 2 ms fade
}

}  // namespace
