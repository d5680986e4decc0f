// The dot-matrix display: clearing it, drawing one column of dots, and the
// character generator that gives each glyph column of the font.
#include "display/matrix.h"

#include "display/font.h"
#include "platform/platform.h"

namespace {

constexpr int lit_colour = 8;
constexpr int unlit_colour = 7;

}  // namespace

void drawmatrixgrid() {
  plat::setfillstyle(1, unlit_colour);
  plat::bar(matrix_left, matrix_top, matrix_right, matrix_bottom);
}

void drawmatrixcolumn(int16_t position, uint16_t bitmap) {
  if (position < 1 || position > matrix_columns) return;
  int x1 = matrixdotx(position);
  for (int r = 0; r < matrix_rows; r++) {
    int y1 = matrixdoty(r);
    plat::setfillstyle(1, (bitmap >> r) & 1 ? lit_colour : unlit_colour);
    plat::bar(x1, y1, x1 + matrix_dotsize - 1, y1 + matrix_dotsize - 1);
  }
}

int16_t generatecmap(int16_t offset, int8_t letter) {
  int k = offset - 1;
  if (letter >= '0' && letter <= '9') return numbers[k][letter - '0'];
  if (letter >= 'A' && letter <= 'Z') return uppers[letter - 'A'][k];
  if (letter >= 'a' && letter <= 'z') return lowers[letter - 'a'][k];
  if (letter == ' ') return 0;
  if (letter == static_cast<int8_t>(0x9C)) return pound[k];
  if (letter == ':') return colon[k];
  if (letter == '+') return plus[k];
  if (letter == '.') return dot[k];
  if (letter == '-') return minus[k];
  return 0;  // no glyph: blank, like the space
}
