// The coin stash: the coins the machine takes, the change test, paying change
// out, and showing the stash.
#pragma once

#include <cstdint>

// The coins in the order of the coin buttons, largest first, in pence. A
// stash holds a count of each, in the same order.
constexpr int coinkinds = 5;
constexpr int16_t coinvalues[coinkinds] = {100, 50, 20, 10, 5};

constexpr int changemsg_size = 17;  // "Change: \x9C-327.67" and its terminator

// 1 when, after a coin of amount pence against credit owed, the change due
// could be paid from stash; 0 when not. The stash is not changed.
int16_t exactchange(const int16_t *stash, int16_t credit, int16_t amount);
// Pays 0 - credit pence out of wad coin by coin, largest first, with a tone
// (when snd is not 0) and a count-down message for each coin.
void givechange(int16_t *wad, int16_t credit, int16_t snd);
// Shows the count of each coin in turn, then the ready message.
void displaychange(const int16_t *wad);
// "Change: \x9Cp.pp" for the change due against credit, 0 - credit pence (so
// that nothing due shows 0.00, never -0.00), into buf (changemsg_size bytes at
// least); returns buf.
char *formatchange(char *buf, int16_t credit);
