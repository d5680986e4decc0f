// The drinks catalogue: every code's text, and the numbers that name no drink.
#include "drinks/drinks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

struct drinkcase {
  uint32_t code;
  const char *text;
};

const drinkcase catalogue[] = {
    {100, "Tea+Milk: \x9C%.2f"},       {105, "Tea+Milk+Sug: \x9C%.2f"},
    {106, "Tea+Milk+2Sug: \x9C%.2f"},  {110, "Blck Tea: \x9C%.2f"},
    {115, "Blck Tea+Sug: \x9C%.2f"},   {116, "Blck Tea+2Sug: \x9C%.2f"},
    {200, "Coffee+Milk: \x9C%.2f"},    {205, "Coffee+Milk+S: \x9C%.2f"},
    {206, "Coffee+Milk+2S: \x9C%.2f"}, {210, "Blck Coffee: \x9C%.2f"},
    {215, "Blck Coffee+S: \x9C%.2f"},  {216, "Blck Coffee+2S: \x9C%.2f"},
    {300, "H.Chocolate: \x9C%.2f"},    {305, "H.Choc+Sug: \x9C%.2f"},
    {306, "H.Choc+2Sug: \x9C%.2f"},    {400, "Cold Orange: \x9C%.2f"},
    {450, "Hot Orange: \x9C%.2f"},     {500, "Cold Lemon: \x9C%.2f"},
    {550, "Hot Lemon: \x9C%.2f"},
};

TEST(Drinks, EveryDrinkCodeGivesItsPriceFormat) {
  for (const drinkcase &d : catalogue) EXPECT_STREQ(getdrink(d.code), d.text) << d.code;
}

TEST(Drinks, EveryPriceUpToNinePoundsNinetyNineFitsTheDisplay) {
  for (const drinkcase &d : catalogue) {
    char text[40];
    int length = std::snprintf(text, sizeof text, getdrink(d.code), 999 / 100.0);
    EXPECT_LE(length, 21) << text;
  }
  char text[40];
  std::snprintf(text, sizeof text, getdrink(100), 25 / 100.0);
  EXPECT_STREQ(text,
               "Tea+Milk: \x9C"
               "0.25");
  std::snprintf(text, sizeof text, getdrink(206), 999 / 100.0);
  EXPECT_EQ(std::strlen(text), 21u);
}

TEST(Drinks, TheHiddenCodeHasItsOwnMarker) {
  EXPECT_STREQ(getdrink(20361), "~");
  EXPECT_STREQ(getdrink(hidden_code), "~");
}

TEST(Drinks, NumbersThatNameNoDrinkAreRefused) {
  // 85897 agrees with the hidden code in its low 16 bits; the others are
  // near misses of real codes, or no code at all.
  const uint32_t others[] = {310, 307, 405,  0,   650,   85897, 1,    99,    101,   111,        301,
                             451, 501, 2036, 203, 10000, 1000,  1100, 20360, 20362, 4294967295u};
  for (uint32_t n : others) EXPECT_STREQ(getdrink(n), "!") << n;
}

}  // namespace
