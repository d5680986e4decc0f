// The display's 5x7 font: column bitmaps, bit 0 the top row.
#pragma once

#include <cstdint>

extern const int16_t numbers[5][10];  // numbers[k][d]: column k + 1 of digit d
extern const int16_t uppers[26][5];   // uppers[i][k]: column k + 1 of capital 'A' + i
extern const int16_t lowers[26][5];   // lowers[i][k]: column k + 1 of small 'a' + i
extern const int16_t pound[5];        // the pound sign, code page 437's 0x9C
extern const int16_t colon[5];        // ':'
extern const int16_t plus[5];         // '+'
extern const int16_t dot[5];          // '.'
extern const int16_t minus[5];        // '-'
