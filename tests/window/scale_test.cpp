// The picture scaled to the window, in memory: whole multiples are exactly
// nearest-neighbour; sharp scaling at any other size is the nearest-neighbour
// enlargement by the next whole multiple brought down with linear filtering;
// a part drawn again after a change matches the whole drawn afresh; the
// pointer maps back onto the screen through the bars.
#include "platform/window/scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace plat::detail {
namespace {

constexpr int W = 640, H = 480;

// 16 colours far apart, so that a blend shows in every channel.
const uint8_t colours[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

const pixel_layout layout{16, 8, 0, 0xFF000000u};

// A screen of single dots and runs of every colour: every edge there is.
std::vector<uint8_t> fixture() {
  std::vector<uint8_t> s(W * H);
  std::mt19937 random(7);
  for (int i = 0; i < W * H; i++) s[i] = static_cast<uint8_t>(random() % 16);
  for (int y = 100; y < 140; y++)
    for (int x = 200; x < 400; x++) s[y * W + x] = 15;
  return s;
}

struct picture {
  int w, h;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
};

picture render(const scaling &s, const std::vector<uint8_t> &screen) {
  picture p{s.window_width, s.window_height,
            std::vector<uint32_t>(static_cast<size_t>(s.window_width) * s.window_height, 0)};
  scale_block(s, screen.data(), colours, layout, 0, W - 1, 0, H - 1, p.pixels.data(), p.w);
  return p;
}

int channel(uint32_t pixel, int c) { return (pixel >> (16 - 8 * c)) & 0xFF; }

// The screen enlarged k times, nearest-neighbour, then brought down to w x h
// by sampling each pixel's centre linearly: what a GPU's linear filter does.
double reference(const std::vector<uint8_t> &screen, int k, int w, int h, int x, int y, int c) {
  auto big = [&](int bx, int by) {
    bx = std::clamp(bx, 0, W * k - 1);
    by = std::clamp(by, 0, H * k - 1);
    return static_cast<double>(colours[screen[(by / k) * W + bx / k]][c]);
  };
  double u = std::max(0.0, (x + 0.5) * W * k / w - 0.5);
  double v = std::max(0.0, (y + 0.5) * H * k / h - 0.5);
  int u0 = static_cast<int>(u), v0 = static_cast<int>(v);
  double fu = u - u0, fv = v - v0;
  double top = big(u0, v0) * (1 - fu) + big(u0 + 1, v0) * fu;
  double bottom = big(u0, v0 + 1) * (1 - fu) + big(u0 + 1, v0 + 1) * fu;
  return top * (1 - fv) + bottom * fv;
}

TEST(Scaling, WholeMultiplesAreNearestNeighbourWithEitherFilter) {
  std::vector<uint8_t> screen = fixture();
  for (int k : {1, 2, 3}) {
    for (bool sharp : {true, false}) {
      scaling s;
      plan_scaling(&s, W * k, H * k, sharp);
      EXPECT_EQ(s.factor, k);
      picture p = render(s, screen);
      int wrong = 0;
      for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) {
          const uint8_t *c = colours[screen[(y / k) * W + x / k]];
          uint32_t want = layout.fixed | c[0] << 16 | c[1] << 8 | c[2];
          wrong += p.at(x, y) != want;
        }
      EXPECT_EQ(wrong, 0) << "scale " << k << (sharp ? " sharp" : " nearest");
    }
  }
}

TEST(Scaling, SharpIsTheNextWholeMultipleBroughtDownLinearly) {
  std::vector<uint8_t> screen = fixture();
  struct size {
    int w, h, k;
  };
  // 1.5x from 2x, 1.25x from 2x, 3.125x from 4x, and half size from 1x.
  for (size z : {size{960, 720, 2}, size{800, 600, 2}, size{2000, 1500, 4}, size{320, 240, 1}}) {
    scaling s;
    plan_scaling(&s, z.w, z.h, true);
    ASSERT_EQ(s.width, z.w);
    ASSERT_EQ(s.height, z.h);
    picture p = render(s, screen);
    int worst = 0, blended = 0;
    for (int y = 0; y < z.h; y++)
      for (int x = 0; x < z.w; x++)
        for (int c = 0; c < 3; c++) {
          int want = static_cast<int>(std::lround(reference(screen, z.k, z.w, z.h, x, y, c)));
          worst = std::max(worst, std::abs(channel(p.at(x, y), c) - want));
          blended += want % 85 != 0;  // between the fixture's levels
        }
    EXPECT_LE(worst, 1) << z.w << "x" << z.h;
    EXPECT_GT(blended, 0) << z.w << "x" << z.h << " has no blended pixel: not linear at all";
  }
}

TEST(Scaling, NearestAtOtherSizesOnlyPicksScreenPixels) {
  std::vector<uint8_t> screen = fixture();
  scaling s;
  plan_scaling(&s, 960, 720, false);
  picture p = render(s, screen);
  for (int y = 0; y < p.h; y += 7)
    for (int x = 0; x < p.w; x += 5) {
      // The screen pixel under the centre of the window's.
      int sx = (2 * x + 1) * W / (2 * p.w), sy = (2 * y + 1) * H / (2 * p.h);
      const uint8_t *c = colours[screen[sy * W + sx]];
      ASSERT_EQ(p.at(x, y), layout.fixed | c[0] << 16 | c[1] << 8 | c[2]) << x << "," << y;
    }
}

// A change drawn again by the part it reaches comes out as the whole drawn
// afresh: what the window relies on to send only the changed rows.
TEST(Scaling, APartDrawnAgainMatchesTheWholeDrawnAfresh) {
  for (bool sharp : {true, false}) {
    for (auto [w, h] : {std::pair{960, 720}, std::pair{1280, 960}, std::pair{1001, 751}}) {
      std::vector<uint8_t> screen = fixture();
      scaling s;
      plan_scaling(&s, w, h, sharp);
      picture p = render(s, screen);
      // Single pixels at the edges and corners, and a block inside.
      struct block {
        int x1, x2, y1, y2;
      };
      for (block b : {block{0, 0, 0, 0}, block{639, 639, 479, 479}, block{317, 322, 201, 203},
                      block{0, 639, 240, 240}}) {
        for (int y = b.y1; y <= b.y2; y++)
          for (int x = b.x1; x <= b.x2; x++) screen[y * W + x] = (screen[y * W + x] + 5) % 16;
        pixel_rect r = scale_block(s, screen.data(), colours, layout, b.x1, b.x2, b.y1, b.y2,
                                   p.pixels.data(), p.w);
        EXPECT_GT(r.w * r.h, 0);
      }
      picture fresh = render(s, screen);
      EXPECT_EQ(p.pixels, fresh.pixels) << w << "x" << h << (sharp ? " sharp" : " nearest");
    }
  }
}

TEST(Scaling, ThePictureKeepsItsShapeBetweenBarsAndThePointerFindsIt) {
  scaling s;
  plan_scaling(&s, 1600, 600, true);  // 1.25x, bars left and right
  EXPECT_EQ(s.left, 400);
  EXPECT_EQ(s.top, 0);
  EXPECT_EQ(s.width, 800);
  struct point {
    int wx, wy, x, y;
  };
  for (point p : {point{1125, 556, 580, 444}, point{400, 0, 0, 0}, point{1199, 599, 639, 479},
                  point{10, 300, 0, 240}, point{1590, 300, 639, 240}}) {
    int x, y;
    window_to_screen(s, p.wx, p.wy, &x, &y);
    EXPECT_EQ(x, p.x) << p.wx << "," << p.wy;
    EXPECT_EQ(y, p.y) << p.wx << "," << p.wy;
  }
  plan_scaling(&s, 1280, 1024, true);  // a full 1280x1024 screen: 2x, bars above and below
  EXPECT_EQ(s.factor, 2);
  EXPECT_EQ(s.top, 32);
}

}  // namespace
}  // namespace plat::detail
