// The dot-matrix display: 130 columns by 7 rows of dots on the front panel,
// drawn one column at a time from a 7-bit column bitmap.
#pragma once

#include <cstdint>

constexpr int matrix_columns = 130;  // dot columns, positions 1 to 130 from the left
constexpr int matrix_rows = 7;       // dot rows, 0 the top

// Where the display lies on the screen: its unlit grid from (matrix_left,
// matrix_top) to (matrix_right, matrix_bottom), both included, and a square
// dot of matrix_dotsize pixels every matrix_pitch pixels, the first one pixel
// in from the grid's corner.
constexpr int matrix_pitch = 4;
constexpr int matrix_dotsize = 3;
constexpr int matrix_left = 104, matrix_top = 90;
constexpr int matrix_right = matrix_left + matrix_pitch * matrix_columns;
constexpr int matrix_bottom = matrix_top + matrix_pitch * matrix_rows;
// The top-left pixel of the dots of column position (1..130), and of row
// (0 the top .. 6).
constexpr int matrixdotx(int position) { return matrix_left + 1 + matrix_pitch * (position - 1); }
constexpr int matrixdoty(int row) { return matrix_top + 1 + matrix_pitch * row; }

// Clears the whole display to unlit dots.
void drawmatrixgrid();
// Draws the seven dots of display column position (1..130) from bitmap
// (bit 0 the top row; bits 7 and up ignored). Columns outside 1..130 are
// not drawn. Leaves solid fill in the colour of the bottom dot.
void drawmatrixcolumn(int16_t position, uint16_t bitmap);
// The bitmap of column offset (1..5) of the 5x7 glyph of letter (code page
// 437); 0, a blank column, for a letter that has no glyph.
int16_t generatecmap(int16_t offset, int8_t letter);
