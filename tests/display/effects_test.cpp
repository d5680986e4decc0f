// The four message effects, frame by frame and in virtual time.
#include "display/effects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/matrix.h"
#include "display/probe.h"
#include "platform/platform.h"
#include "platform/testhooks.h"
#include "support/screen.h"

using namespace testsupport;

namespace {

// Exactly 21 characters, the longest text that fits whole: its last glyph ends in column 6 * 20 +
// 5 = 125 of 130.
const char twentyone[] = "Please Make Selection";
// The literal is split because a hex escape takes in every hex digit after it, so \x9C followed
// directly by 10 would be read as one longer escape. Joined, the text has 22 characters.
const char twentytwo[] =
    "Coffee+Milk+2S: \x9C"
    "10.00";
const char twentyfive[] = "ABCDEFGHIJKLMNOPRSTUVWXYa";  // characters 21..24 past the edge

struct effect {
  const char *name;
  void (*run)(const char *);
};
const effect effects[] = {{"message", matrixmessage},
                          {"wipe", matrixwipe},
                          {"scroll", matrixscroll},
                          {"reveal", matrixreveal}};

// Glyph column of message column x (from 1) of text: 0 for gap columns and
// for columns past the end of the text.
uint16_t message_column(const char *text, int x) {
  // Each character takes six columns, five of glyph and one gap. Column 8 gives c = 1, p = 2, the
  // second column of the second character; column 6 gives p = 0, the gap after the first.
  int c = x / 6, p = x % 6;
  if (p == 0 || c >= static_cast<int>(std::strlen(text))) return 0;
  return static_cast<uint16_t>(generatecmap(p, static_cast<int8_t>(text[c])));
}

// The display with text laid out in place, showing only message columns up
// to last, each moved down by shift rows.
probe::dots laid_out(const char *text, int last = 130, int shift = 0) {
  // Bit 0 is the top row, so shifting left moves the dots down, and the mask drops those pushed
  // below row 7. A full column 0x7F shifted by 5 leaves 0x60, rows 6 and 7.
  probe::dots p{};
  for (int x = 1; x <= last && x <= 130; x++) p[x] = (message_column(text, x) << shift) & 0x7F;
  return p;
}

// Frame a of the scroll: display column 130 shows message column a.
probe::dots scrolled(const char *text, int a) {
  // At a = 0 column 130 maps to message column 0, so the frame is blank. At a = 5 columns 126 to
  // 130 show message columns 1 to 5, and at a = 130 the text stands where laid_out puts it.
  probe::dots p{};
  for (int q = 1; q <= 130; q++) {
    int x = q - 130 + a;
    if (x >= 1) p[q] = message_column(text, x);
  }
  return p;
}

// Every pause of an effect, with the display as it stood when it began.
struct recording {
  std::vector<probe::dots> frames;
  std::vector<unsigned> pauses;
};

// Called by the platform at each pause; context is the recording that run registered. Frames and
// pauses grow together, so equal indexes belong to the same pause.
void record(void *context, unsigned ms) {
  auto *r = static_cast<recording *>(context);
  r->frames.push_back(probe::read());
  r->pauses.push_back(ms);
}

class Effects : public ::testing::Test {
 protected:
  void SetUp() override { open_headless_screen(); }
  void TearDown() override { plat::watch_delays(nullptr, nullptr); }

  // The watcher holds a pointer to the local r, so it must be removed before returning. An effect
  // that never pauses gives an empty recording.
  recording run(void (*fn)(const char *), const char *text) {
    recording r;
    plat::watch_delays(record, &r);
    fn(text);
    plat::watch_delays(nullptr, nullptr);
    return r;
  }

  // Nothing was drawn outside the display's rectangle (the screen starts
  // all colour 0).
  bool only_display_touched() {
    // The display covers x 104 to 624 and y 90 to 118, 521 by 29 pixels. The second count proves
    // that it holds only colours 7 and 8, so the first can only be met if every pixel outside it
    // is still 0.
    return count_colour(0, 0, 639, 479, 0) == 640 * 480 - 521 * 29 &&
           count_colour(104, 90, 624, 118, 7) + count_colour(104, 90, 624, 118, 8) == 521 * 29;
  }
};

TEST_F(Effects, AllFourEndWithTheTextInPlaceClippedAtTheRightEdge) {
  for (const char *text : {twentyone, twentytwo, twentyfive, "Sound On", "T"}) {
    for (const effect &e : effects) {
      SCOPED_TRACE(std::string(e.name) + " of \"" + text + "\"");
      // A new screen for each effect keeps the finished text of the previous one from satisfying
      // the check.
      open_headless_screen();
      e.run(text);
      EXPECT_EQ(probe::read(), laid_out(text));
      EXPECT_TRUE(only_display_touched());
    }
  }
}

TEST_F(Effects, TwentyOneCharactersEndAtColumn125) {
  for (const effect &e : effects) {
    SCOPED_TRACE(e.name);
    open_headless_screen();
    e.run(twentyone);
    // These are the columns of "n", the last character, which starts at column 6 * 20 + 1 = 121.
    const uint16_t n[] = {0x7C, 0x04, 0x04, 0x04, 0x78};
    for (int k = 0; k < 5; k++) EXPECT_EQ(probe::column(121 + k), n[k]);
    for (int q = 126; q <= 130; q++) EXPECT_EQ(probe::column(q), 0);
    EXPECT_EQ(probe::column(1), 0x7F);  // "P"
  }
}

TEST_F(Effects, ATwentySecondCharacterShowsFourColumns) {
  // "0", the 22nd character, in columns 127..130; its fifth column is lost.
  for (const effect &e : effects) {
    SCOPED_TRACE(e.name);
    open_headless_screen();
    e.run(twentytwo);
    const uint16_t zero[] = {0x3E, 0x41, 0x41, 0x41};
    for (int k = 0; k < 4; k++) EXPECT_EQ(probe::column(127 + k), zero[k]);
    EXPECT_EQ(probe::column(126), 0);
  }
}

// A wipe pauses once per glyph column, so 21 characters give 105 pauses, and a 22nd still counts
// all five although one is off the edge. An empty text wipes for five pauses. Scroll and reveal
// take 131 and 7 whatever the length.
TEST_F(Effects, PausesAddUp) {
  struct {
    void (*run)(const char *);
    const char *text;
    unsigned pause;
    int count;
  } cases[] = {
      {matrixmessage, twentyone, 0, 0},
      {matrixwipe, twentyone, 15, 105},
      {matrixscroll, twentyone, 10, 131},
      {matrixreveal, twentyone, 50, 7},
      {matrixwipe, "Sound On", 15, 40},
      {matrixmessage, "", 0, 0},
      {matrixwipe, "", 15, 5},
      {matrixscroll, "", 10, 131},
      {matrixreveal, "", 50, 7},
      {matrixwipe, twentytwo, 15, 110},
      {matrixscroll, twentyfive, 10, 131},
      {matrixreveal, twentyfive, 50, 7},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" pausing " + std::to_string(c.pause));
    // The screen is not reopened between cases, so the time is measured as a difference.
    int64_t start = virtual_ms();
    recording r = run(c.run, c.text);
    EXPECT_EQ(virtual_ms() - start, int64_t(c.pause) * c.count);
    EXPECT_EQ(static_cast<int>(r.pauses.size()), c.count);
    for (unsigned ms : r.pauses) EXPECT_EQ(ms, c.pause);
  }
}

TEST_F(Effects, AnEmptyTextLeavesTheDisplayBlank) {
  for (const effect &e : effects) {
    SCOPED_TRACE(e.name);
    open_headless_screen();
    drawmatrixgrid();
    // A lit column stands in for an old message; it must be gone by the first pause. The message
    // effect has no pauses, so only the final read covers it.
    drawmatrixcolumn(3, 0x7F);
    recording r = run(e.run, "");
    for (const probe::dots &f : r.frames) EXPECT_EQ(f, probe::dots{});
    EXPECT_EQ(probe::read(), probe::dots{});
    EXPECT_TRUE(only_display_touched());
  }
}

TEST_F(Effects, ScrollEntersAtTheRightEdgeOneColumnPerFrame) {
  for (const char *text : {"T", twentyone, twentyfive}) {
    SCOPED_TRACE(text);
    drawmatrixgrid();
    drawmatrixcolumn(50, 0x7F);  // an old message, gone at once
    recording r = run(matrixscroll, text);
    ASSERT_EQ(r.frames.size(), 131u);
    for (int a = 0; a <= 130; a++) EXPECT_EQ(r.frames[a], scrolled(text, a)) << "frame " << a;
  }
}

TEST_F(Effects, ScrollOfOneCharacter) {
  recording r = run(matrixscroll, "T");
  EXPECT_EQ(r.frames[0], probe::dots{});
  probe::dots first{};
  // Frame 1 shows just the first column of "T", whose single lit dot is the left end of the top
  // bar.
  first[130] = 0x01;
  EXPECT_EQ(r.frames[1], first);
  probe::dots whole{};
  const uint16_t t[] = {0x01, 0x01, 0x7F, 0x01, 0x01};
  for (int k = 0; k < 5; k++) whole[126 + k] = t[k];
  EXPECT_EQ(r.frames[5], whole);
}

TEST_F(Effects, ScrollOfALongTextShowsTwentyOneAndFourColumns) {
  recording r = run(matrixscroll, twentyfive);
  const probe::dots &last = r.frames.back();
  for (int c = 0; c < 21; c++)
    for (int p = 1; p <= 5; p++)
      EXPECT_EQ(last[6 * c + p], generatecmap(p, twentyfive[c])) << "char " << c;
  const uint16_t w[] = {0x7F, 0x20, 0x18, 0x20};  // "W", character 21
  for (int k = 0; k < 4; k++) EXPECT_EQ(last[127 + k], w[k]);
}

TEST_F(Effects, RevealRisesFromTheBottomRow) {
  recording r = run(matrixreveal, "T");
  ASSERT_EQ(r.frames.size(), 7u);
  probe::dots bar{};  // only the top bar, on row 7
  for (int q = 1; q <= 5; q++) bar[q] = 0x40;
  EXPECT_EQ(r.frames[0], bar);
  probe::dots second{};  // the bar on row 6, the stem's top on row 7
  second[1] = second[2] = second[4] = second[5] = 0x20;
  second[3] = 0x60;
  EXPECT_EQ(r.frames[1], second);
  EXPECT_EQ(r.frames[6], laid_out("T"));

  recording s = run(matrixreveal, twentytwo);
  // Frame f has the text 6 - f rows too low, so frame 6 is the finished picture.
  for (int f = 0; f < 7; f++) EXPECT_EQ(s.frames[f], laid_out(twentytwo, 130, 6 - f)) << f;
}

TEST_F(Effects, WipeUncoversOneGlyphColumnPerPause) {
  const char *text = "Sound On";
  recording r = run(matrixwipe, text);
  ASSERT_EQ(r.frames.size(), 40u);
  for (int i = 0; i < 40; i++) {
    // Gap columns get no pause of their own. For i = 7 this gives 6 + 2 + 1 = 9, the third column
    // of the second character.
    int last = 6 * (i / 5) + i % 5 + 1;  // the glyph column just drawn
    EXPECT_EQ(r.frames[i], laid_out(text, last)) << "pause " << i;
  }
}

TEST_F(Effects, EachAddsOneTraceLineAsItStarts) {
  std::string path = fresh_path("display_trace.txt");
  open_headless_screen(path.c_str());
  matrixmessage("Your Selection: 10");
  matrixwipe(
      "Tea+Milk: \x9C"
      "0.25");
  matrixscroll("Operator Mode");
  matrixreveal("Sorry...No Cups");
  plat::finish();
  // Each stamp is the sum of the pauses before it: the message takes none, the wipe 15 characters
  // * 5 * 15 ms = 1125, and the scroll 131 * 10 = 1310 more, giving 2435. The pound byte 0x9C
  // appears in the trace as UTF-8.
  EXPECT_EQ(read_file(path),
            "0 message \"Your Selection: 10\"\n"
            "0 wipe \"Tea+Milk: \xC2\xA3"
            "0.25\"\n"
            "1125 scroll \"Operator Mode\"\n"
            "2435 reveal \"Sorry...No Cups\"\n");
}

}  // namespace
