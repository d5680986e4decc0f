// The push button raised and pressed, pixel by pixel against its colour
// table, its label placement, and the key tone.
#include "input/button.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/platform.h"
#include "support/screen.h"

using namespace testsupport;

namespace {

constexpr int W = plat::screen_width;
constexpr int H = plat::screen_height;

struct button_case {
  buttontype b;
  int label_x, label_y;  // where the raised label's top-left corner goes
};

// Buttons of the front panel, and two whose label is wider or taller than the face.
const button_case cases[] = {
    {{160, 10, 210, 75, "Return"}, 161, 38},    {{40, 40, 60, 60, "5"}, 46, 46},
    {{340, 420, 395, 450, "Change"}, 343, 431},  // 7 / 2 truncates to 3
    {{100, 100, 119, 120, "ABC"}, 98, 106},      // -5 / 2 truncates to -2
    {{200, 300, 260, 304, "Hi"}, 222, 298},      // -4 / 2 is -2
};

std::string describe(const buttontype &b) { return std::string("button \"") + b.text + "\""; }

void paint(std::string &picture, int x1, int y1, int x2, int y2, int colour) {
  for (int y = y1; y <= y2; y++)
    for (int x = x1; x <= x2; x++) picture[y * W + x] = static_cast<char>(colour);
}

// The picture the colour table gives for b on the background, with its label
// (as the text routine draws it) at (lx, ly) in colour 0.
std::string expected_picture(const buttontype &b, bool pressed, int lx, int ly, int background) {
  open_headless_screen();
  plat::setcolor(15);
  plat::outtextxy(lx, ly, b.text);
  std::string label = snapshot();

  std::string picture(W * H, static_cast<char>(background));
  const int x1 = b.x1, y1 = b.y1, x2 = b.x2, y2 = b.y2;
  struct piece {
    int x1, y1, x2, y2, raised, pressed;
  } pieces[] = {
      {x1, y1, x2, y2, 7, 7},                   // face
      {x1 - 2, y1 - 2, x2 + 2, y1 - 2, 1, 8},   // outer top
      {x1 - 2, y1 - 1, x1 - 2, y2 + 1, 1, 8},   // outer left
      {x1 - 1, y1 - 1, x2 + 1, y1 - 1, 15, 8},  // inner top
      {x1 - 1, y1, x1 - 1, y2, 15, 8},          // inner left
      {x1 - 1, y2 + 1, x1 - 1, y2 + 1, 8, 8},   // inner bottom, its left end
      {x1, y2 + 1, x2 + 1, y2 + 1, 8, 7},       // inner bottom, the rest
      {x2 + 1, y1, x2 + 1, y2, 8, 7},           // inner right
      {x1 - 2, y2 + 2, x2 + 2, y2 + 2, 8, 8},   // outer bottom
      {x2 + 2, y1 - 1, x2 + 2, y2 + 1, 8, 8},   // outer right
  };
  for (const piece &p : pieces)
    paint(picture, p.x1, p.y1, p.x2, p.y2, pressed ? p.pressed : p.raised);
  for (int i = 0; i < W * H; i++)
    if (label[i] == 15) picture[i] = 0;
  return picture;
}

// A fresh screen in the panel's background colour, or another.
void open_panel(int background = 1) {
  open_headless_screen();
  plat::setfillstyle(1, background);
  plat::bar(0, 0, W - 1, H - 1);
}

// The first pixel where two pictures differ, for the failure message.
std::string first_difference(const std::string &got, const std::string &want) {
  for (int i = 0; i < W * H; i++)
    if (got[i] != want[i])
      return "first difference at " + std::to_string(i % W) + "," + std::to_string(i / W) +
             ": colour " + std::to_string(got[i]) + ", not " + std::to_string(want[i]);
  return "same";
}

TEST(Button, SetbuttonKeepsTheCornersAndLabelAndDrawsNothing) {
  open_headless_screen();
  const char *label = "Enter";
  buttontype b = setbutton(40, 100, 90, 120, label);
  EXPECT_EQ(b.x1, 40);
  EXPECT_EQ(b.y1, 100);
  EXPECT_EQ(b.x2, 90);
  EXPECT_EQ(b.y2, 120);
  EXPECT_EQ(b.text, label);
  EXPECT_EQ(count_colour(0, 0, W - 1, H - 1, 0), W * H);
}

TEST(Button, RaisedAndPressedPicturesFollowTheColourTable) {
  for (const button_case &c : cases) {
    SCOPED_TRACE(describe(c.b));
    // On colour 3, so that the pieces in the panel's own colour 1 show too.
    std::string raised = expected_picture(c.b, false, c.label_x, c.label_y, 3);
    std::string pressed = expected_picture(c.b, true, c.label_x + 1, c.label_y + 1, 3);

    open_panel(3);
    drawbutton(c.b);
    std::string got = snapshot();
    EXPECT_TRUE(got == raised) << "raised: " << first_difference(got, raised);

    open_panel(3);
    highlightbutton(c.b);
    got = snapshot();
    EXPECT_TRUE(got == pressed) << "pressed: " << first_difference(got, pressed);
  }
}

TEST(Button, PressThenReleaseRestoresTheRaisedPictureExactly) {
  for (const button_case &c : cases) {
    SCOPED_TRACE(describe(c.b));
    open_panel();
    drawbutton(c.b);
    std::string raised = snapshot();
    highlightbutton(c.b);
    std::string pressed = snapshot();
    EXPECT_NE(pressed, raised);
    highlightbutton(c.b);
    EXPECT_TRUE(snapshot() == pressed)
        << "pressed twice: " << first_difference(snapshot(), pressed);
    drawbutton(c.b);
    EXPECT_TRUE(snapshot() == raised) << "released: " << first_difference(snapshot(), raised);
  }
}

TEST(Button, DrawingLeavesNeighboursAlone) {
  // Two keypad keys nine pixels apart: pressing one never touches the other.
  open_panel();
  buttontype one = setbutton(10, 10, 30, 30, "1"), two = setbutton(40, 10, 60, 30, "2");
  drawbutton(one);
  drawbutton(two);
  std::string both = snapshot();
  highlightbutton(one);
  std::string after = snapshot();
  for (int y = 0; y < H; y++)
    for (int x = 33; x < W; x++) ASSERT_EQ(after[y * W + x], both[y * W + x]) << x << "," << y;
}

struct tone_case {
  int16_t n;
  const char *trace;
};

void PrintTo(const tone_case &c, std::ostream *os) { *os << "buttontone(" << c.n << ")"; }

class ButtonTone : public ::testing::TestWithParam<tone_case> {};

TEST_P(ButtonTone, SoundsItsFrequencyForOneHundredMilliseconds) {
  std::string path = fresh_path("buttontone_" + std::to_string(GetParam().n) + ".txt");
  open_headless_screen(path.c_str());
  plat::delay(40);
  buttontone(GetParam().n);
  EXPECT_EQ(virtual_ms(), 140);  // it returns when the tone has ended
  plat::finish();
  EXPECT_EQ(read_file(path), GetParam().trace);
}

INSTANTIATE_TEST_SUITE_P(Digits, ButtonTone,
                         ::testing::Values(tone_case{0, "40 tone 100\n140 tone off\n"},
                                           tone_case{4, "40 tone 500\n140 tone off\n"},
                                           tone_case{9, "40 tone 1000\n140 tone off\n"}));

}  // namespace
