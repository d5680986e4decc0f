// The four message effects of the dot-matrix display: at once, wiped on from
// the left, scrolled in from the right and revealed up from the bottom.
#include "display/effects.h"

#include "display/matrix.h"
#include "platform/platform.h"

namespace {

constexpr int cell_width = 6;  // five glyph columns and a blank gap
constexpr int glyph_width = 5;

// Draws every character cell of text in place, each glyph moved down by shift
// rows, pausing pause_ms after each glyph column. The first cell is drawn
// before the end of the text is looked for, so an empty text draws one blank
// cell; nothing past the terminator is ever read. Gap columns are left as the
// display was cleared.
void drawcells(const char *text, int shift, unsigned pause_ms) {
  for (int c = 0;; c++) {
    for (int p = 1; p <= glyph_width; p++) {
      int16_t glyph = generatecmap(p, static_cast<int8_t>(text[c]));
      drawmatrixcolumn(static_cast<int16_t>(cell_width * c + p),
                       static_cast<uint16_t>(glyph << shift));
      if (pause_ms > 0) plat::delay(pause_ms);
    }
    if (text[c] == '\0' || text[c + 1] == '\0') break;
  }
}

}  // namespace

void matrixmessage(const char *text) {
  plat::trace_message("message", text);
  drawmatrixgrid();
  drawcells(text, 0, 0);
}

void matrixwipe(const char *text) {
  plat::trace_message("wipe", text);
  drawmatrixgrid();
  drawcells(text, 0, 15);
}

void matrixscroll(const char *text) {
  plat::trace_message("scroll", text);
  drawmatrixgrid();
  for (int a = 0; a <= matrix_columns; a++) {
    bool finished = false;
    for (int x = 1; x <= a; x++) {
      int c = x / cell_width;
      int p = x % cell_width;
      int16_t position = static_cast<int16_t>(matrix_columns - (a - x));
      if (!finished && text[c] == '\0') finished = true;
      if (p == 0)
        drawmatrixcolumn(position, 0);
      else if (!finished)
        drawmatrixcolumn(position, generatecmap(p, static_cast<int8_t>(text[c])));
    }
    plat::delay(10);
  }
}

void matrixreveal(const char *text) {
  plat::trace_message("reveal", text);
  drawmatrixgrid();
  for (int a = 7; a >= 1; a--) {
    drawcells(text, a - 1, 0);
    plat::delay(50);
  }
}
