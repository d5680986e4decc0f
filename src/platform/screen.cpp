// The screen: a 640x480 buffer of colour indices, the 16-entry palette over a
// 64-colour hardware table, the drawing state, and the drawing operations.
// Shared by both backends; everything clips to the screen.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/testhooks.h"

namespace plat {

namespace detail {
extern const uint8_t textfont[256][8];
}

namespace {

using i64 = int64_t;

constexpr int W = screen_width;
constexpr int H = screen_height;

const int8_t default_colors[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
// Fill style 9: interleaved lines; set bits take the fill colour, clear bits colour 0.
const uint8_t interleave[8] = {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33};

struct screen_state {
  uint8_t pixels[H][W];
  uint8_t hardware[64][3];  // levels 0-63
  int8_t colors[16];
  int colour;
  int fill_pattern;
  int fill_colour;
  uint64_t version;
  // What was drawn since a backend last showed the picture, noted only for
  // a backend that asked: in each row y the columns
  // changed_left[y]..changed_right[y] (none when left > right), in the rows
  // changed_top..changed_bottom; every pixel after a palette change.
  bool noting;
  int16_t changed_left[H], changed_right[H];
  int changed_top, changed_bottom;
  bool palette_changed;
};

screen_state screen;

// Notes that columns x1..x2 of rows y1..y2 (all on the screen, x1 <= x2) were
// drawn, when a backend asked for it.
void mark(i64 x1, i64 x2, i64 y1, i64 y2) {
  if (!screen.noting || y1 > y2) return;
  for (i64 y = y1; y <= y2; y++) {
    if (x1 < screen.changed_left[y]) screen.changed_left[y] = static_cast<int16_t>(x1);
    if (x2 > screen.changed_right[y]) screen.changed_right[y] = static_cast<int16_t>(x2);
  }
  if (y1 < screen.changed_top) screen.changed_top = static_cast<int>(y1);
  if (y2 > screen.changed_bottom) screen.changed_bottom = static_cast<int>(y2);
}

// The same for a box given by any corners, clipped to the screen first.
void mark_box(i64 left, i64 top, i64 right, i64 bottom) {
  if (!screen.noting) return;
  i64 x1 = std::max<i64>(std::min(left, right), 0),
      x2 = std::min<i64>(std::max(left, right), W - 1);
  i64 y1 = std::max<i64>(std::min(top, bottom), 0),
      y2 = std::min<i64>(std::max(top, bottom), H - 1);
  if (x1 <= x2) mark(x1, x2, y1, y2);
}

void forget_changes() {
  for (int y = 0; y < H; y++) {
    screen.changed_left[y] = W;
    screen.changed_right[y] = -1;
  }
  screen.changed_top = H;
  screen.changed_bottom = -1;
  screen.palette_changed = false;
}

void reset_hardware_palette() {
  for (int k = 0; k < 64; k++) {
    auto bit = [k](int b) { return (k >> b) & 1; };
    screen.hardware[k][0] = static_cast<uint8_t>(42 * bit(2) + 21 * bit(5));
    screen.hardware[k][1] = static_cast<uint8_t>(42 * bit(1) + 21 * bit(4));
    screen.hardware[k][2] = static_cast<uint8_t>(42 * bit(0) + 21 * bit(3));
  }
}

inline void plot(i64 x, i64 y, int colour) {
  if (x >= 0 && x < W && y >= 0 && y < H) screen.pixels[y][x] = static_cast<uint8_t>(colour);
}

inline uint8_t fill_at(i64 x, i64 y) {
  if (screen.fill_pattern == 9)
    return (interleave[y & 7] >> (7 - (x & 7))) & 1 ? static_cast<uint8_t>(screen.fill_colour) : 0;
  if (screen.fill_pattern == 0) return 0;
  return static_cast<uint8_t>(screen.fill_colour);
}

// Clips columns x1..x2 (x1 <= x2) to the screen; false when none is left.
inline bool clip_columns(i64 &x1, i64 &x2) {
  if (x1 < 0) x1 = 0;
  if (x2 > W - 1) x2 = W - 1;
  return x1 <= x2;
}

// Fills columns x1..x2 (x1 <= x2) of row y, all on the screen, with the fill
// style.
void fill_row(i64 x1, i64 x2, i64 y) {
  uint8_t *row = screen.pixels[y];
  if (screen.fill_pattern == 9) {
    for (i64 x = x1; x <= x2; x++) row[x] = fill_at(x, y);
  } else {
    std::memset(row + x1, fill_at(0, y), static_cast<size_t>(x2 - x1 + 1));
  }
}

// Fills what is on the screen of columns x1..x2 (x1 <= x2) of row y.
void fill_span(i64 x1, i64 x2, i64 y) {
  if (y < 0 || y >= H || !clip_columns(x1, x2)) return;
  fill_row(x1, x2, y);
}

// Draws columns x1..x2 (x1 <= x2) of row y in colour.
void draw_span(i64 x1, i64 x2, i64 y, int colour) {
  if (y < 0 || y >= H || !clip_columns(x1, x2)) return;
  std::memset(&screen.pixels[y][x1], colour, static_cast<size_t>(x2 - x1 + 1));
}

// An ellipse outline row by row, for the rows of it that can reach the
// screen: in the rows dy above and below the centre it covers dx from
// inner[dy - first] to outer[dy - first] on either side.
struct ellipse_rows {
  i64 first;  // the first dy kept
  int count;  // rows kept: dy from first to first + count - 1
  i64 inner[H], outer[H];
};

// Above this radius the outline comes from the equation row by row rather
// than from walking every pixel of it; nothing on the screen is that large.
constexpr i64 walk_limit = 1 << 15;

// The outline of an ellipse centred on row y with radii xr, yr (both >= 0),
// into e: a midpoint walk, one pixel per step along its faster-changing axis.
void trace_ellipse(i64 y, i64 xr, i64 yr, ellipse_rows *e) {
  // Only the dy whose row y - dy or y + dy is on the screen: at most H of them.
  i64 lo = y >= H ? y - (H - 1) : y < 0 ? -y : 0;
  i64 hi = y >= H ? y : y < 0 ? H - 1 - y : std::max<i64>(y, H - 1 - y);
  if (hi > yr) hi = yr;
  e->first = lo;
  e->count = hi < lo ? 0 : static_cast<int>(hi - lo + 1);
  if (e->count == 0) return;

  if (xr == 0 || yr == 0 || xr > walk_limit || yr > walk_limit) {
    // The pixels within half a pixel of the curve, from its equation.
    auto half = [xr, yr](i64 dy) -> i64 {
      if (dy > yr) return -1;
      long double t = static_cast<long double>(dy) / (static_cast<long double>(yr) + 0.5L);
      return static_cast<i64>((static_cast<long double>(xr) + 0.5L) * std::sqrt(1.0L - t * t));
    };
    for (int i = 0; i < e->count; i++) {
      i64 dy = e->first + i;
      e->outer[i] = half(dy);
      e->inner[i] = std::min(e->outer[i], half(dy + 1) + 1);
    }
    return;
  }

  for (int i = 0; i < e->count; i++) e->outer[i] = -1;
  auto point = [e](i64 dx, i64 dy) {
    i64 i = dy - e->first;
    if (i < 0 || i >= e->count) return;
    if (e->outer[i] < 0) e->inner[i] = dx;  // dx only grows along the walk
    e->outer[i] = dx;
  };
  i64 a2 = xr * xr, b2 = yr * yr;
  i64 px = 0, py = 2 * a2 * yr, cx = 0, cy = yr;
  double p =
      static_cast<double>(b2) - static_cast<double>(a2 * yr) + 0.25 * static_cast<double>(a2);
  while (px < py) {  // the flatter part: one pixel a column
    point(cx, cy);
    cx++;
    px += 2 * b2;
    if (p < 0) {
      p += static_cast<double>(b2 + px);
    } else {
      cy--;
      py -= 2 * a2;
      p += static_cast<double>(b2 + px - py);
    }
  }
  p = static_cast<double>(b2) * (cx + 0.5) * (cx + 0.5) +
      static_cast<double>(a2) * (cy - 1.0) * (cy - 1.0) - static_cast<double>(a2) * b2;
  while (cy >= 0) {  // the steeper part: one pixel a row
    point(cx, cy);
    cy--;
    py -= 2 * a2;
    if (p > 0) {
      p += static_cast<double>(a2 - py);
    } else {
      cx++;
      px += 2 * b2;
      p += static_cast<double>(a2 - py + px);
    }
  }
}

// Whether the point (dx, dy) from the centre (dy downwards) lies on the arc
// from stangle to endangle, in degrees counter-clockwise from three o'clock.
bool on_arc(i64 dx, i64 dy, int stangle, int endangle) {
  double a = std::atan2(static_cast<double>(-dy), static_cast<double>(dx)) * 180.0 / M_PI;
  if (a < 0) a += 360;
  double st = std::fmod(stangle, 360.0), en = std::fmod(endangle, 360.0);
  if (st < 0) st += 360;
  if (en < 0) en += 360;
  if (st <= en) return a >= st && a <= en;
  return a >= st || a <= en;
}

// Negative radii count as their size.
inline i64 radius(int r) { return r < 0 ? -static_cast<i64>(r) : r; }

// Fills the ellipse with the fill style (when both radii are non-zero), then
// outlines the arc from stangle to endangle in the drawing colour.
void draw_ellipse(i64 x, i64 y, int stangle, int endangle, int xradius, int yradius, bool fill) {
  screen.version++;
  i64 xr = radius(xradius), yr = radius(yradius);
  if (x + xr < 0 || x - xr >= W) return;
  mark_box(x - xr, y - yr, x + xr, y + yr);
  ellipse_rows e;
  trace_ellipse(y, xr, yr, &e);
  if (fill && xr > 0 && yr > 0) {
    for (int i = 0; i < e.count; i++) {
      i64 dy = e.first + i;
      fill_span(x - e.outer[i], x + e.outer[i], y - dy);
      if (dy != 0) fill_span(x - e.outer[i], x + e.outer[i], y + dy);
    }
  }
  bool whole = endangle - stangle >= 360 || stangle - endangle >= 360;
  for (int i = 0; i < e.count; i++) {
    i64 dy = e.first + i;
    for (int half = 0; half < (dy == 0 ? 1 : 2); half++) {
      i64 row = half == 0 ? y - dy : y + dy;
      if (row < 0 || row >= H) continue;
      for (int side : {1, -1}) {
        // This side's run, clipped to the columns on the screen.
        i64 from = e.inner[i], to = e.outer[i];
        if (side > 0) {
          from = std::max<i64>(from, -x);
          to = std::min<i64>(to, W - 1 - x);
        } else {
          from = std::max<i64>(from, x - (W - 1));
          to = std::min<i64>(to, x);
        }
        if (from > to) continue;
        if (whole) {
          if (side > 0)
            draw_span(x + from, x + to, row, screen.colour);
          else
            draw_span(x - to, x - from, row, screen.colour);
          continue;
        }
        for (i64 dx = from; dx <= to; dx++)
          if (on_arc(side * dx, row - y, stangle, endangle))
            plot(x + side * dx, row, screen.colour);
      }
    }
  }
}

}  // namespace

uint64_t screen_version() { return screen.version; }

namespace detail {

void screen_reset() {
  std::memset(screen.pixels, 0, sizeof screen.pixels);
  reset_hardware_palette();
  std::memcpy(screen.colors, default_colors, sizeof screen.colors);
  screen.colour = 15;
  screen.fill_pattern = 1;
  screen.fill_colour = 15;
  screen.version++;
  forget_changes();
  screen.palette_changed = true;
}

void note_changed_rows() {
  screen.noting = true;
  screen.palette_changed = true;
}

screen_changes changed_rows() {
  if (screen.palette_changed) return {0, H - 1, nullptr, nullptr};
  return {screen.changed_top, screen.changed_bottom, screen.changed_left, screen.changed_right};
}

void forget_changed_rows() { forget_changes(); }

}  // namespace detail

void getpalette(palettetype *pal) {
  pal->size = 16;
  std::memcpy(pal->colors, screen.colors, sizeof screen.colors);
}

void setrgbpalette(int n, int red, int green, int blue) {
  char line[48];
  std::snprintf(line, sizeof line, "palette %d %d %d %d", n, red, green, blue);
  detail::trace_line(line);
  if (n < 0 || n > 63) return;
  screen.hardware[n][0] = static_cast<uint8_t>(red & 63);
  screen.hardware[n][1] = static_cast<uint8_t>(green & 63);
  screen.hardware[n][2] = static_cast<uint8_t>(blue & 63);
  screen.version++;
  screen.palette_changed = true;
}

void setcolor(int colour) { screen.colour = colour & 15; }

void setfillstyle(int pattern, int colour) {
  screen.fill_pattern = pattern;
  screen.fill_colour = colour & 15;
}

void bar(int left, int top, int right, int bottom) {
  screen.version++;
  i64 x1 = std::min(left, right), x2 = std::max(left, right);
  i64 y1 = std::max(std::min(top, bottom), 0), y2 = std::min(std::max(top, bottom), H - 1);
  if (!clip_columns(x1, x2)) return;
  mark(x1, x2, y1, y2);
  for (i64 y = y1; y <= y2; y++) fill_row(x1, x2, y);
}

// The pixels of a line are one a step along its longer axis: step i moves i
// pixels that way and round(i * minor / major), halves up, the other way.
void line(int x1, int y1, int x2, int y2) {
  screen.version++;
  mark_box(x1, y1, x2, y2);
  if (y1 == y2) {
    draw_span(std::min(x1, x2), std::max(x1, x2), y1, screen.colour);
    return;
  }
  i64 dx = std::abs(static_cast<i64>(x2) - x1), dy = std::abs(static_cast<i64>(y2) - y1);
  bool along_x = dx >= dy;
  i64 major = along_x ? dx : dy, minor = along_x ? dy : dx;
  i64 a = along_x ? x1 : y1, b = along_x ? y1 : x1;  // the start, major axis first
  int sa = (along_x ? x1 < x2 : y1 < y2) ? 1 : -1;
  int sb = (along_x ? y1 < y2 : x1 < x2) ? 1 : -1;
  i64 extent = along_x ? W : H;
  // Only the steps whose major coordinate is on the screen.
  i64 lo = sa > 0 ? -a : a - (extent - 1), hi = sa > 0 ? extent - 1 - a : a;
  lo = std::max<i64>(lo, 0);
  hi = std::min(hi, major);
  if (lo > hi) return;
  unsigned __int128 start = static_cast<unsigned __int128>(2 * lo) * static_cast<uint64_t>(minor) +
                            static_cast<uint64_t>(major);
  i64 off = static_cast<i64>(start / static_cast<uint64_t>(2 * major));
  i64 rest = static_cast<i64>(start % static_cast<uint64_t>(2 * major));
  for (i64 i = lo; i <= hi; i++) {
    i64 pa = a + sa * i, pb = b + sb * off;
    if (along_x)
      plot(pa, pb, screen.colour);
    else
      plot(pb, pa, screen.colour);
    rest += 2 * minor;
    if (rest >= 2 * major) {
      rest -= 2 * major;
      off++;
    }
  }
}

void rectangle(int left, int top, int right, int bottom) {
  line(left, top, right, top);
  line(left, bottom, right, bottom);
  line(left, top, left, bottom);
  line(right, top, right, bottom);
}

void ellipse(int x, int y, int stangle, int endangle, int xradius, int yradius) {
  draw_ellipse(x, y, stangle, endangle, xradius, yradius, false);
}

void fillellipse(int x, int y, int xradius, int yradius) {
  draw_ellipse(x, y, 0, 360, xradius, yradius, true);
}

void floodfill(int x, int y, int border) {
  screen.version++;
  if (x < 0 || x >= W || y < 0 || y >= H) return;
  border &= 15;
  if (screen.pixels[y][x] == border) return;
  std::vector<uint8_t> done(static_cast<size_t>(W) * H, 0);
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(x, y);
  while (!stack.empty()) {
    auto [sx, sy] = stack.back();
    stack.pop_back();
    if (done[static_cast<size_t>(sy) * W + sx] || screen.pixels[sy][sx] == border) continue;
    int l = sx, r = sx;
    while (l > 0 && screen.pixels[sy][l - 1] != border &&
           !done[static_cast<size_t>(sy) * W + l - 1])
      l--;
    while (r < W - 1 && screen.pixels[sy][r + 1] != border &&
           !done[static_cast<size_t>(sy) * W + r + 1])
      r++;
    mark(l, r, sy, sy);
    for (int i = l; i <= r; i++) {
      done[static_cast<size_t>(sy) * W + i] = 1;
      screen.pixels[sy][i] = fill_at(i, sy);
    }
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= H) continue;
      for (int i = l; i <= r; i++)
        if (!done[static_cast<size_t>(ny) * W + i] && screen.pixels[ny][i] != border &&
            (i == l || done[static_cast<size_t>(ny) * W + i - 1] ||
             screen.pixels[ny][i - 1] == border))
          stack.emplace_back(i, ny);
    }
  }
}

void outtextxy(int x, int y, const char *text) {
  screen.version++;
  if (y <= -8 || y >= H) return;
  if (*text != 0) mark_box(x, y, x + 8 * static_cast<i64>(std::strlen(text)) - 1, y + 7);
  i64 left = x;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0;
       p++, left += 8) {
    if (left >= W) break;
    if (left <= -8) continue;
    const uint8_t *glyph = detail::textfont[*p];
    for (int r = 0; r < 8; r++)
      for (int c = 0; c < 8; c++)
        if ((glyph[r] >> (7 - c)) & 1) plot(left + c, static_cast<i64>(y) + r, screen.colour);
  }
}

int textwidth(const char *text) { return 8 * static_cast<int>(std::strlen(text)); }

int textheight(const char *) { return 8; }

int getpixel(int x, int y) {
  if (x < 0 || x >= W || y < 0 || y >= H) return 0;
  return screen.pixels[y][x];
}

const uint8_t *screen_indices() { return &screen.pixels[0][0]; }

void index_rgb(int index, uint8_t rgb[3]) {
  const uint8_t *hw = screen.hardware[screen.colors[index & 15] & 63];
  for (int i = 0; i < 3; i++) rgb[i] = static_cast<uint8_t>((hw[i] * 255 + 31) / 63);
}

void screen_rgb(uint8_t *rgb) {
  uint8_t lut[16][3];
  for (int i = 0; i < 16; i++) index_rgb(i, lut[i]);
  const uint8_t *p = &screen.pixels[0][0];
  for (int i = 0; i < W * H; i++, rgb += 3) std::memcpy(rgb, lut[p[i]], 3);
}

}  // namespace plat
