// The screen: a 640x480 buffer of colour indices, the 16-entry palette over a
// 64-colour hardware table, the drawing state, and the drawing operations.
// Shared by both backends; everything clips to the screen.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "backend.h"
#include "platform.h"

namespace plat {

namespace detail {
extern const uint8_t textfont[256][8];
}

namespace {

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
};

screen_state s;

void reset_hardware_palette() {
  for (int k = 0; k < 64; k++) {
    auto bit = [k](int b) { return (k >> b) & 1; };
    s.hardware[k][0] = static_cast<uint8_t>(42 * bit(2) + 21 * bit(5));
    s.hardware[k][1] = static_cast<uint8_t>(42 * bit(1) + 21 * bit(4));
    s.hardware[k][2] = static_cast<uint8_t>(42 * bit(0) + 21 * bit(3));
  }
}

inline void plot(int x, int y, int colour) {
  if (x >= 0 && x < W && y >= 0 && y < H) s.pixels[y][x] = static_cast<uint8_t>(colour);
}

inline uint8_t fill_at(int x, int y) {
  if (s.fill_pattern == 9)
    return (interleave[y & 7] >> (7 - (x & 7))) & 1 ? static_cast<uint8_t>(s.fill_colour) : 0;
  if (s.fill_pattern == 0) return 0;
  return static_cast<uint8_t>(s.fill_colour);
}

// Fills columns x1..x2 of row y with the fill style.
void fill_span(int x1, int x2, int y) {
  if (y < 0 || y >= H) return;
  if (x1 > x2) std::swap(x1, x2);
  if (x1 < 0) x1 = 0;
  if (x2 >= W) x2 = W - 1;
  for (int x = x1; x <= x2; x++) s.pixels[y][x] = fill_at(x, y);
}

// Draws columns x1..x2 of row y in colour.
void draw_span(int x1, int x2, int y, int colour) {
  if (y < 0 || y >= H) return;
  if (x1 > x2) std::swap(x1, x2);
  if (x1 < 0) x1 = 0;
  if (x2 >= W) x2 = W - 1;
  if (x1 <= x2) std::memset(&s.pixels[y][x1], colour, static_cast<size_t>(x2 - x1 + 1));
}

// The first quadrant of the ellipse outline with radii xr, yr (both > 0):
// calls point(dx, dy) for every outline pixel, dx and dy from 0 up.
template <typename F>
void ellipse_quadrant(int xr, int yr, F point) {
  long a2 = static_cast<long>(xr) * xr, b2 = static_cast<long>(yr) * yr;
  long x = 0, y = yr;
  long px = 0, py = 2 * a2 * y;
  // region 1
  double p = b2 - a2 * yr + 0.25 * a2;
  while (px < py) {
    point(static_cast<int>(x), static_cast<int>(y));
    x++;
    px += 2 * b2;
    if (p < 0) {
      p += b2 + px;
    } else {
      y--;
      py -= 2 * a2;
      p += b2 + px - py;
    }
  }
  // region 2
  p = b2 * (x + 0.5) * (x + 0.5) + a2 * (y - 1.0) * (y - 1.0) - static_cast<double>(a2) * b2;
  while (y >= 0) {
    point(static_cast<int>(x), static_cast<int>(y));
    y--;
    py -= 2 * a2;
    if (p > 0) {
      p += a2 - py;
    } else {
      x++;
      px += 2 * b2;
      p += a2 - py + px;
    }
  }
}

// Whether the point (dx, dy) from the centre (dy downwards) lies on the arc
// from stangle to endangle, in degrees counter-clockwise from three o'clock.
bool on_arc(int dx, int dy, int stangle, int endangle) {
  if (endangle - stangle >= 360 || stangle - endangle >= 360) return true;
  double a = std::atan2(static_cast<double>(-dy), static_cast<double>(dx)) * 180.0 / M_PI;
  if (a < 0) a += 360;
  double st = std::fmod(stangle, 360.0), en = std::fmod(endangle, 360.0);
  if (st < 0) st += 360;
  if (en < 0) en += 360;
  if (st <= en) return a >= st && a <= en;
  return a >= st || a <= en;
}

void outline_ellipse(int x, int y, int stangle, int endangle, int xr, int yr) {
  if (xr < 0) xr = -xr;
  if (yr < 0) yr = -yr;
  if (yr == 0) {
    draw_span(x - xr, x + xr, y, s.colour);
    return;
  }
  if (xr == 0) {
    for (int r = y - yr; r <= y + yr; r++) plot(x, r, s.colour);
    return;
  }
  ellipse_quadrant(xr, yr, [&](int dx, int dy) {
    const int sx[4] = {dx, -dx, -dx, dx}, sy[4] = {-dy, -dy, dy, dy};
    for (int q = 0; q < 4; q++)
      if (on_arc(sx[q], sy[q], stangle, endangle)) plot(x + sx[q], y + sy[q], s.colour);
  });
}

}  // namespace

namespace detail {

uint64_t screen_version() { return s.version; }

void screen_reset() {
  std::memset(s.pixels, 0, sizeof s.pixels);
  reset_hardware_palette();
  std::memcpy(s.colors, default_colors, sizeof s.colors);
  s.colour = 15;
  s.fill_pattern = 1;
  s.fill_colour = 15;
  s.version++;
}

}  // namespace detail

void getpalette(palettetype *pal) {
  pal->size = 16;
  std::memcpy(pal->colors, s.colors, sizeof s.colors);
}

void setrgbpalette(int n, int red, int green, int blue) {
  char line[48];
  std::snprintf(line, sizeof line, "palette %d %d %d %d", n, red, green, blue);
  detail::trace_line(line);
  if (n < 0 || n > 63) return;
  s.hardware[n][0] = static_cast<uint8_t>(red & 63);
  s.hardware[n][1] = static_cast<uint8_t>(green & 63);
  s.hardware[n][2] = static_cast<uint8_t>(blue & 63);
  s.version++;
}

void setcolor(int colour) { s.colour = colour & 15; }

void setfillstyle(int pattern, int colour) {
  s.fill_pattern = pattern;
  s.fill_colour = colour & 15;
}

void bar(int left, int top, int right, int bottom) {
  if (top > bottom) std::swap(top, bottom);
  if (top < 0) top = 0;
  if (bottom >= H) bottom = H - 1;
  for (int y = top; y <= bottom; y++) fill_span(left, right, y);
  s.version++;
}

void line(int x1, int y1, int x2, int y2) {
  s.version++;
  if (y1 == y2) {
    draw_span(x1, x2, y1, s.colour);
    return;
  }
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    plot(x1, y1, s.colour);
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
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
  outline_ellipse(x, y, stangle, endangle, xradius, yradius);
  s.version++;
}

void fillellipse(int x, int y, int xradius, int yradius) {
  int xr = std::abs(xradius), yr = std::abs(yradius);
  if (yr > 0 && xr > 0) {
    std::vector<int> span(static_cast<size_t>(yr) + 1, 0);
    ellipse_quadrant(xr, yr, [&](int dx, int dy) {
      if (dx > span[static_cast<size_t>(dy)]) span[static_cast<size_t>(dy)] = dx;
    });
    for (int dy = 0; dy <= yr; dy++) {
      int w = span[static_cast<size_t>(dy)];
      fill_span(x - w, x + w, y - dy);
      if (dy != 0) fill_span(x - w, x + w, y + dy);
    }
  }
  outline_ellipse(x, y, 0, 360, xr, yr);
  s.version++;
}

void floodfill(int x, int y, int border) {
  s.version++;
  if (x < 0 || x >= W || y < 0 || y >= H) return;
  border &= 15;
  if (s.pixels[y][x] == border) return;
  std::vector<uint8_t> done(static_cast<size_t>(W) * H, 0);
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(x, y);
  while (!stack.empty()) {
    auto [sx, sy] = stack.back();
    stack.pop_back();
    if (done[static_cast<size_t>(sy) * W + sx] || s.pixels[sy][sx] == border) continue;
    int l = sx, r = sx;
    while (l > 0 && s.pixels[sy][l - 1] != border && !done[static_cast<size_t>(sy) * W + l - 1])
      l--;
    while (r < W - 1 && s.pixels[sy][r + 1] != border && !done[static_cast<size_t>(sy) * W + r + 1])
      r++;
    for (int i = l; i <= r; i++) {
      done[static_cast<size_t>(sy) * W + i] = 1;
      s.pixels[sy][i] = fill_at(i, sy);
    }
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= H) continue;
      for (int i = l; i <= r; i++)
        if (!done[static_cast<size_t>(ny) * W + i] && s.pixels[ny][i] != border &&
            (i == l || done[static_cast<size_t>(ny) * W + i - 1] || s.pixels[ny][i - 1] == border))
          stack.emplace_back(i, ny);
    }
  }
}

void outtextxy(int x, int y, const char *text) {
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0;
       p++, x += 8) {
    const uint8_t *glyph = detail::textfont[*p];
    for (int r = 0; r < 8; r++)
      for (int c = 0; c < 8; c++)
        if ((glyph[r] >> (7 - c)) & 1) plot(x + c, y + r, s.colour);
  }
  s.version++;
}

int textwidth(const char *text) { return 8 * static_cast<int>(std::strlen(text)); }

int textheight(const char *) { return 8; }

int getpixel(int x, int y) {
  if (x < 0 || x >= W || y < 0 || y >= H) return 0;
  return s.pixels[y][x];
}

const uint8_t *screen_indices() { return &s.pixels[0][0]; }

void index_rgb(int index, uint8_t rgb[3]) {
  const uint8_t *hw = s.hardware[s.colors[index & 15] & 63];
  for (int i = 0; i < 3; i++) rgb[i] = static_cast<uint8_t>((hw[i] * 255 + 31) / 63);
}

void screen_rgb(uint8_t *rgb) {
  uint8_t lut[16][3];
  for (int i = 0; i < 16; i++) index_rgb(i, lut[i]);
  const uint8_t *p = &s.pixels[0][0];
  for (int i = 0; i < W * H; i++, rgb += 3) std::memcpy(rgb, lut[p[i]], 3);
}

}  // namespace plat
