// The drinks catalogue: each drink code with the text shown while it is paid
// for, and the milk and sugar that the last two digits of a hot drink ask for.
#include "drinks/drinks.h"

namespace {

struct drinkentry {
  uint32_t code;
  const char *bevvy;
};

// "\x9C" is the pound sign of the display's character set.
constexpr drinkentry catalogue[] = {
    {100, "Tea+Milk: \x9C%.2f"},       {105, "Tea+Milk+Sug: \x9C%.2f"},
    {106, "Tea+Milk+2Sug: \x9C%.2f"},  {110, "Blck Tea: \x9C%.2f"},
    {115, "Blck Tea+Sug: \x9C%.2f"},   {116, "Blck Tea+2Sug: \x9C%.2f"},
    {200, "Coffee+Milk: \x9C%.2f"},    {205, "Coffee+Milk+S: \x9C%.2f"},
    {206, "Coffee+Milk+2S: \x9C%.2f"}, {210, "Blck Coffee: \x9C%.2f"},
    {215, "Blck Coffee+S: \x9C%.2f"},  {216, "Blck Coffee+2S: \x9C%.2f"},
    {300, "H.Chocolate: \x9C%.2f"},    {305, "H.Choc+Sug: \x9C%.2f"},
    {306, "H.Choc+2Sug: \x9C%.2f"},    {400, "Cold Orange: \x9C%.2f"},
    {450, "Hot Orange: \x9C%.2f"},     {500, "Cold Lemon: \x9C%.2f"},
    {550, "Hot Lemon: \x9C%.2f"},      {hidden_code, "~"},
};

// The extras of a hot drink by the last two digits of its code.
struct extrasentry {
  uint32_t lastdigits;
  extras takes;
};
constexpr extrasentry hotextras[] = {
    {0, {1, 0}}, {5, {1, 1}}, {6, {1, 2}}, {10, {0, 0}}, {15, {0, 1}}, {16, {0, 2}},
};
constexpr uint32_t firstfruit = 4;  // orange and lemon take neither

}  // namespace

const char *getdrink(uint32_t number) {
  for (const drinkentry &d : catalogue)
    if (d.code == number) return d.bevvy;
  return "!";
}

extras recipe(uint32_t code) {
  uint32_t type = drinktype(code);
  if (type >= 1 && type < firstfruit)
    for (const extrasentry &e : hotextras)
      if (e.lastdigits == code - 100 * type) return e.takes;
  return {0, 0};
}
