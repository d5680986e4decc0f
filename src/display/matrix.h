// The dot-matrix display: 130 columns by 7 rows of dots on the front panel,
// drawn one column at a time from a 7-bit column bitmap.
#pragma once

#include <cstdint>

constexpr int matrix_columns = 130;

// Clears the whole display to unlit dots.
void drawmatrixgrid();
// Draws the seven dots of display column position (1..130) from bitmap
// (bit 0 the top row; bits 7 and up ignored). Columns outside 1..130 are
// not drawn. Leaves solid fill in the colour of the bottom dot.
void drawmatrixcolumn(int16_t position, uint16_t bitmap);
// The bitmap of column offset (1..5) of the 5x7 glyph of letter (code page
// 437); 0, a blank column, for a letter that has no glyph.
int16_t generatecmap(int16_t offset, int8_t letter);
