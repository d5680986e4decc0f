// The character generator and its 5x7 font.
#include "display/font.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "display/matrix.h"

namespace {

struct glyph_case {
  uint8_t byte;
  std::array<int16_t, 5> columns;
};

// A sample across every table, read through the generator.
const glyph_case glyphs[] = {
    {'0', {0x3E, 0x41, 0x41, 0x41, 0x3E}},
    {'2', {0x62, 0x51, 0x49, 0x49, 0x46}},
    {'4', {0x18, 0x14, 0x12, 0x7F, 0x10}},
    {'7', {0x01, 0x71, 0x09, 0x05, 0x03}},
    {'9', {0x06, 0x49, 0x49, 0x29, 0x1E}},
    {'A', {0x7E, 0x09, 0x09, 0x09, 0x7E}},
    {'T', {0x01, 0x01, 0x7F, 0x01, 0x01}},
    {'Y', {0x03, 0x04, 0x78, 0x04, 0x03}},
    {'a', {0x20, 0x54, 0x54, 0x54, 0x78}},
    {'n', {0x7C, 0x04, 0x04, 0x04, 0x78}},
    {'y', {0x4C, 0x50, 0x50, 0x50, 0x3C}},
    {'Q', {0x7F, 0x7F, 0x7F, 0x7F, 0x7F}},
    {'Z', {0x7F, 0x7F, 0x7F, 0x7F, 0x7F}},
    {'q', {0x7F, 0x7F, 0x7F, 0x7F, 0x7F}},
    {'z', {0x7F, 0x7F, 0x7F, 0x7F, 0x7F}},
    {0x9C, {0x48, 0x7E, 0x49, 0x41, 0x42}},
    {':', {0x00, 0x00, 0x36, 0x36, 0x00}},
    {'+', {0x08, 0x08, 0x3E, 0x08, 0x08}},
    {'.', {0x00, 0x60, 0x60, 0x00, 0x00}},
    {'-', {0x08, 0x08, 0x08, 0x08, 0x08}},
    {' ', {0, 0, 0, 0, 0}},
};

TEST(Generator, GivesEachGlyphColumnLeftToRight) {
  for (const glyph_case &g : glyphs)
    for (int k = 1; k <= 5; k++)
      EXPECT_EQ(generatecmap(k, static_cast<int8_t>(g.byte)), g.columns[k - 1])
          << "byte 0x" << std::hex << int(g.byte) << " column " << k;
}

TEST(Generator, ReadsTheDigitTableColumnByColumn) {
  // numbers[k][d] is column k + 1 of digit d, not column d + 1 of digit k.
  EXPECT_EQ(numbers[0][2], 0x62);
  EXPECT_EQ(numbers[4][2], 0x46);
  for (int d = 0; d <= 9; d++)
    for (int k = 1; k <= 5; k++) EXPECT_EQ(generatecmap(k, '0' + d), numbers[k - 1][d]);
}

TEST(Generator, RecognisesThePoundSignAsASignedByte) {
  EXPECT_EQ(generatecmap(2, static_cast<int8_t>(-100)), 0x7E);
  EXPECT_EQ(generatecmap(2, static_cast<int8_t>(0x9C)), 0x7E);
}

TEST(Generator, CharactersWithoutAGlyphAreBlank) {
  // Every byte from 0x80 up except the pound sign, which would fall inside
  // the digit or letter ranges if compared unsigned, and the ASCII marks
  // around those ranges.
  for (int b = 0x80; b <= 0xFF; b++) {
    if (b == 0x9C) continue;
    for (int k = 1; k <= 5; k++)
      EXPECT_EQ(generatecmap(k, static_cast<int8_t>(b)), 0) << "byte 0x" << std::hex << b;
  }
  for (char ch : {'\0', '!', '/', ';', '@', '[', '`', '{', '~', '*', ','})
    for (int k = 1; k <= 5; k++) EXPECT_EQ(generatecmap(k, ch), 0) << "char " << int(ch);
}

TEST(Font, EveryColumnFitsSevenRows) {
  auto check = [](const int16_t *cols, int n, const char *table) {
    for (int i = 0; i < n; i++) EXPECT_TRUE(cols[i] >= 0 && cols[i] <= 0x7F) << table << " " << i;
  };
  check(&numbers[0][0], 50, "numbers");
  check(&uppers[0][0], 130, "uppers");
  check(&lowers[0][0], 130, "lowers");
  check(pound, 5, "pound");
  check(colon, 5, "colon");
  check(plus, 5, "plus");
  check(dot, 5, "dot");
  check(minus, 5, "minus");
}

}  // namespace
