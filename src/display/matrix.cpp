// The dot-matrix display: clearing it, drawing one column of dots, and the
// character generator that gives each glyph column of the font.
#include "display/matrix.h"

#include "display/font.h"
#include "platform/platform.h"

namespace {

constexpr int lit_colour = 8;
constexpr int unlit_colour = 7;
constexpr int rows = 7;

}  // namespace

void drawmatrixgrid() {
  plat::setfillstyle(1, unlit_colour);
  plat::bar(104, 90, 104 + 4 * matrix_columns, 90 + 4 * rows);
}

void drawmatrixcolumn(int16_t position, uint16_t bitmap) {
  if (position < 1 || position > matrix_columns) return;
  int x1 = 105 + 4 * (position - 1);
  for (int r = 0; r < rows; r++) {
    int y1 = 91 + 4 * r;
    plat::setfillstyle(1, (bitmap >> r) & 1 ? lit_colour : unlit_colour);
    plat::bar(x1, y1, x1 + 2, y1 + 2);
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
