// The coin stash: the change test, paying change out, and showing the stash.
// Stashes hold counts of 100p, 50p, 20p, 10p and 5p coins, in that order.
#pragma once

#include <cstdint>

// 1 when, after a coin of amount pence against credit owed, the change due
// could be paid from stash; 0 when not. The stash is not changed.
int16_t exactchange(const int16_t *stash, int16_t credit, int16_t amount);
// Pays 0 - credit pence out of wad coin by coin, largest first, with a tone
// (when snd is not 0) and a count-down message for each coin.
void givechange(int16_t *wad, int16_t credit, int16_t snd);
// Shows the count of each coin in turn, then the ready message.
void displaychange(const int16_t *wad);
