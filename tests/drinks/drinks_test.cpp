// The drinks catalogue as a customer meets it, through the real program: the
// codes the menu board lists, what the display shows for each code typed,
// what each drink takes from the stock, and the numbers that name no drink.
#include "drinks/drinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/run.h"
#include "support/screen.h"

namespace {

using testsupport::run_result;
using testsupport::run_script;

const std::vector<std::string> noon = {"--clock", "12:00:00"};

// Every drink: its code, what the display wipes on when it is typed (at the
// usual prices), and the milk and sugar it takes besides a cup and a portion
// of its own.
struct drink {
  uint32_t code;
  const char *shown;
  int milk, sugar;
};
const drink drinks[] = {
    {100, "Tea+Milk: £0.25", 1, 0},       {105, "Tea+Milk+Sug: £0.25", 1, 1},
    {106, "Tea+Milk+2Sug: £0.25", 1, 2},  {110, "Blck Tea: £0.25", 0, 0},
    {115, "Blck Tea+Sug: £0.25", 0, 1},   {116, "Blck Tea+2Sug: £0.25", 0, 2},
    {200, "Coffee+Milk: £0.30", 1, 0},    {205, "Coffee+Milk+S: £0.30", 1, 1},
    {206, "Coffee+Milk+2S: £0.30", 1, 2}, {210, "Blck Coffee: £0.30", 0, 0},
    {215, "Blck Coffee+S: £0.30", 0, 1},  {216, "Blck Coffee+2S: £0.30", 0, 2},
    {300, "H.Chocolate: £0.35", 1, 0},    {305, "H.Choc+Sug: £0.35", 1, 1},
    {306, "H.Choc+2Sug: £0.35", 1, 2},    {400, "Cold Orange: £0.40", 0, 0},
    {450, "Hot Orange: £0.40", 0, 0},     {500, "Cold Lemon: £0.40", 0, 0},
    {550, "Hot Lemon: £0.40", 0, 0},
};

// The stock levels in the order operator mode shows them after Exit+Save.
const char *const stocklabels[] = {"Cups Left: ",   "Milk Left: ", "Sugar Left: ",  "Tea Left: ",
                                   "Coffee Left: ", "Choc Left: ", "Orange Left: ", "Lemon Left: "};

std::string typed(uint32_t code) { return "type " + std::to_string(code) + "\n"; }

// The texts that the display wiped on, in order.
std::vector<std::string> wiped(const run_result &r) {
  std::vector<std::string> out;
  for (const testsupport::trace_line &l : r.lines("wipe \""))
    out.push_back(l.text.substr(6, l.text.size() - 7));
  return out;
}

// Characters of a UTF-8 text, as the display counts them.
size_t characters(const std::string &text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// ---------------------------------------------------------------------------
// Reading the menu board off a screenshot, in the platform's own 8x8 font

using glyph = std::array<uint8_t, 8>;  // one row a byte, bit 7 the left column

std::array<glyph, 10> digitglyphs() {
  std::array<glyph, 10> glyphs{};
  testsupport::open_headless_screen();
  for (int d = 0; d < 10; d++) {
    char text[2] = {static_cast<char>('0' + d), 0};
    plat::setcolor(15);
    plat::outtextxy(8 * d, 0, text);
    for (int row = 0; row < 8; row++)
      for (int col = 0; col < 8; col++)
        if (plat::getpixel(8 * d + col, row) != 0) glyphs[d][row] |= 0x80 >> col;
  }
  plat::finish();
  return glyphs;
}

// The digit whose glyph the 8x8 cell at (x, y) shows, in one colour on
// another; -1 when it shows none.
int digitat(const testsupport::picture &p, const std::array<glyph, 10> &glyphs, int x, int y) {
  for (int d = 0; d < 10; d++) {
    const glyph &g = glyphs[d];
    std::array<uint8_t, 3> ink{}, paper{};
    bool inked = false, papered = false, good = true;
    for (int row = 0; row < 8 && good; row++)
      for (int col = 0; col < 8 && good; col++) {
        std::array<uint8_t, 3> c = p.at(x + col, y + row);
        bool on = g[row] & (0x80 >> col);
        std::array<uint8_t, 3> &want = on ? ink : paper;
        bool &seen = on ? inked : papered;
        if (!seen) want = c, seen = true;
        good = c == want;
      }
    if (good && ink != paper) return d;
  }
  return -1;
}

// Every number printed on the menu board (247, 142)-(617, 398).
std::vector<uint32_t> numbersonboard(const testsupport::picture &p) {
  std::array<glyph, 10> glyphs = digitglyphs();
  std::vector<uint32_t> found;
  for (int y = 142; y + 7 <= 398; y++)
    for (int x = 247; x + 7 <= 617;) {
      uint32_t n = 0;
      int length = 0;
      for (int d; x + 8 * length + 7 < p.width && (d = digitat(p, glyphs, x + 8 * length, y)) >= 0;
           length++)
        n = n * 10 + static_cast<uint32_t>(d);
      if (length > 0) found.push_back(n);
      x += length > 0 ? 8 * length : 1;
    }
  return found;
}

// ---------------------------------------------------------------------------

TEST(Drinks, TheMenuBoardListsEveryDrinkAndNothingElse) {
  std::string shot = testsupport::fresh_path("board.png");
  run_result r = run_script("screenshot " + shot + "\n", noon);
  ASSERT_EQ(r.status, 0) << r.err;
  testsupport::picture p = testsupport::read_png(shot);
  ASSERT_EQ(p.width, plat::screen_width);
  std::vector<uint32_t> listed = numbersonboard(p), sold;
  for (const drink &d : drinks) sold.push_back(d.code);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, sold);
}

TEST(Drinks, EachCodeTypedShowsItsDrinkAtItsPrice) {
  std::string script;
  std::vector<std::string> expected;
  for (const drink &d : drinks) {
    script += typed(d.code) + "push Cancel\n";
    expected.push_back(d.shown);
  }
  EXPECT_EQ(wiped(run_script(script, noon)), expected);
}

TEST(Drinks, AtNinePoundsNinetyNineEveryDrinkStillFitsTheDisplay) {
  // Up from Exit+Save runs through the five prices; Dn climbs back to it.
  std::string script = "type 6082\n";
  for (int k = 0; k < 5; k++) script += "push Up\ntype 999\npush Enter\n";
  for (int k = 0; k < 5; k++) script += "push Dn\n";
  script += "push Enter\n";
  for (const drink &d : drinks) script += typed(d.code) + "push Cancel\n";
  std::vector<std::string> shown = wiped(run_script(script, noon));
  ASSERT_EQ(shown.size(), std::size(drinks));
  size_t longest = 0;
  for (const std::string &text : shown) {
    EXPECT_NE(text.find(": £9.99"), std::string::npos) << text;
    EXPECT_LE(characters(text), 21u) << text;
    longest = std::max(longest, characters(text));
  }
  EXPECT_EQ(longest, 21u);  // "Coffee+Milk+2S: £9.99" fills it
}

TEST(Drinks, EachDrinkTakesACupItsOwnPortionAndItsMilkAndSugar) {
  // Paid with £1, then every stock level read in operator mode.
  std::string showstock = "type 6082\n";
  for (int k = 0; k < 8; k++) showstock += "push Dn\n";
  for (const drink &d : drinks) {
    run_result r = run_script(typed(d.code) + "push £1\n" + showstock, noon);
    int type = static_cast<int>(d.code / 100);
    std::vector<int> expected = {9, 10 - d.milk, 10 - d.sugar, 10, 10, 10, 10, 10};
    expected[2 + type] = 9;
    std::vector<int> left;
    for (const char *label : stocklabels) {
      std::vector<testsupport::trace_line> lines = r.lines(std::string("message \"") + label);
      left.push_back(lines.empty() ? -999
                                   : std::stoi(lines.back().text.substr(9 + std::strlen(label))));
    }
    EXPECT_EQ(left, expected) << d.code;
  }
}

TEST(Drinks, TheHiddenCodeAndNumbersThatNameNoDrinkAreRefused) {
  struct number {
    const char *keys;
    const char *shown;
  };
  // near misses of real codes, numbers shorter than a code, and the hidden
  // code's neighbours
  const number numbers[] = {
      {"type 20361\n", "Close Encounters"},
      {"type 101\n", "Try Another Number"},
      {"type 111\n", "Try Another Number"},
      {"type 301\n", "Try Another Number"},
      {"type 307\n", "Try Another Number"},
      {"type 310\n", "Try Another Number"},
      {"type 405\n", "Try Another Number"},
      {"type 451\n", "Try Another Number"},
      {"type 501\n", "Try Another Number"},
      {"type 1\npush Enter\n", "Try Another Number"},
      {"type 99\npush Enter\n", "Try Another Number"},
      {"type 2036\npush Enter\n", "Try Another Number"},
      {"type 20360\n", "Try Another Number"},
      {"type 20362\n", "Try Another Number"},
  };
  for (const number &n : numbers) {
    run_result r = run_script(std::string(n.keys) + "push 20p\n", noon);
    EXPECT_EQ(wiped(r), std::vector<std::string>{n.shown}) << n.keys;
    // refused: the coin finds the machine ready again
    EXPECT_FALSE(r.lines("reveal \"Please Make Selection\"").empty()) << n.keys;
  }
}

TEST(Drinks, NumbersNoKeypadCanSubmitNameNoDrinkEither) {
  // Three digits submit a code, so these can only reach the catalogue from
  // inside the machine; 85897 agrees with the hidden code in its low 16 bits.
  for (uint32_t n : {0u, 1000u, 1100u, 10000u, 85897u, 4294967295u})
    EXPECT_STREQ(getdrink(n), "!") << n;
  EXPECT_STREQ(getdrink(hidden_code), "~");
}

}  // namespace
