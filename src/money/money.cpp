// The coin stash: the change test before a coin is taken, paying change out
// coin by coin with its count-down message, and showing what the stash holds.
#include "money/money.h"

#include <cstdio>
#include <numeric>

#include "display/effects.h"
#include "input/button.h"
#include "panel/panel.h"
#include "platform/platform.h"

namespace {

constexpr int fivep = coinkinds - 1;  // the smallest coin's place

// The coins the usual order pays for credit: at each coin the largest one due
// that is in stock, and a 5p coin whatever the 5p count. Sets *phantom when it
// would pay a 5p coin while the stash holds none.
void greedyplan(const int16_t *wad, int16_t credit, int16_t *pay, bool *phantom) {
  int16_t left[coinkinds];
  for (int i = 0; i < coinkinds; i++) {
    left[i] = wad[i];
    pay[i] = 0;
  }
  *phantom = false;
  while (credit < -4) {
    int i = 0;
    while (i < fivep && !(credit <= -coinvalues[i] && left[i] > 0)) i++;
    if (i == fivep && left[fivep] <= 0) *phantom = true;
    credit = static_cast<int16_t>(credit + coinvalues[i]);
    left[i]--;
    pay[i]++;
  }
}

// The pence that coins from index `from` on can make at most.
int32_t reach(const int16_t *held, int from) {
  int32_t total = 0;
  for (int i = from; i < coinkinds; i++) total += static_cast<int32_t>(held[i]) * coinvalues[i];
  return total;
}

// The largest step that coins from index `from` on can count in: every sum of
// them is a multiple of it (0 when none is held).
int32_t step(const int16_t *held, int from) {
  int32_t g = 0;
  for (int i = from; i < coinkinds; i++)
    if (held[i] > 0) g = std::gcd(g, static_cast<int32_t>(coinvalues[i]));
  return g;
}

// Finds counts of the coins held from index `from` on that make exactly
// `amount` pence, with as many of each larger coin as can be (100p first, then
// 50p, ...). True when there is such a combination.
bool exactplan(const int16_t *held, int from, int32_t amount, int16_t *pay) {
  int32_t g = step(held, from);
  if (g == 0) return amount == 0;
  if (amount % g != 0) return false;
  int32_t most = amount / coinvalues[from];
  if (most > held[from]) most = held[from];
  for (int32_t n = most; n >= 0; n--) {
    int32_t rest = amount - n * coinvalues[from];
    // Fewer of this coin only leaves more for the smaller ones.
    if (rest > reach(held, from + 1)) break;
    if (exactplan(held, from + 1, rest, pay)) {
      pay[from] = static_cast<int16_t>(n);
      return true;
    }
  }
  return false;
}

// Pays one coin of kind i: its tone, then the change still to pay for 500 ms.
void payone(int16_t *wad, int16_t *credit, int i, int16_t snd) {
  *credit = static_cast<int16_t>(*credit + coinvalues[i]);
  wad[i]--;
  if (snd != 0) buttontone(static_cast<int16_t>(i));
  char text[changemsg_size];
  matrixmessage(formatchange(text, *credit));
  plat::delay(500);
}

}  // namespace

int16_t exactchange(const int16_t *stash, int16_t credit, int16_t amount) {
  int16_t result = 1;
  int16_t wad[coinkinds];
  for (int i = 0; i < coinkinds; i++) wad[i] = stash[i];
  credit = static_cast<int16_t>(credit - amount);
  while (credit < -4) {
    int i = 1;  // the 1 pound coins take no part
    while (i < fivep && !(credit <= -coinvalues[i] && wad[i] > 0)) i++;
    credit = static_cast<int16_t>(credit + coinvalues[i]);
    wad[i]--;
  }
  if (wad[fivep] < 0) result = 0;
  return result;
}

void givechange(int16_t *wad, int16_t credit, int16_t snd) {
  int16_t pay[coinkinds];
  bool phantom;
  greedyplan(wad, credit, pay, &phantom);
  if (phantom) {
    // Rather than owe 5p coins it does not hold, the machine pays the same
    // amount from the coins it has, when they can make it exactly.
    int32_t amount = 0;
    for (int i = 0; i < coinkinds; i++) amount += static_cast<int32_t>(pay[i]) * coinvalues[i];
    int16_t held[coinkinds];
    for (int i = 0; i < coinkinds; i++) held[i] = wad[i] > 0 ? wad[i] : 0;
    int16_t exact[coinkinds] = {};
    if (exactplan(held, 0, amount, exact))
      for (int i = 0; i < coinkinds; i++) pay[i] = exact[i];
  }
  for (int i = 0; i < coinkinds; i++)
    for (int16_t n = 0; n < pay[i]; n++) payone(wad, &credit, i, snd);
}

void displaychange(const int16_t *wad) {
  static constexpr const char *formats[coinkinds] = {
      "\x9C Coins Left: %i", "50p Coins Left: %i", "20p Coins Left: %i",
      "10p Coins Left: %i",  "5p Coins Left: %i",
  };
  char text[25];
  for (int i = 0; i < coinkinds; i++) {
    std::snprintf(text, sizeof text, formats[i], wad[i]);
    matrixreveal(text);
    plat::delay(600);
  }
  showready(matrixreveal);
}

char *formatchange(char *buf, int16_t credit) {
  std::snprintf(buf, changemsg_size, "Change: \x9C%.2f", 0 - credit / 100.0);
  return buf;
}
