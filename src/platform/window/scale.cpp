// The picture scaled to the window, nearest-neighbour or sharp.
#include "platform/window/scale.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace plat::detail {

namespace {

// One axis of `size` picture pixels made from `count` screen pixels.
void plan_axis(scale_axis *a, int count, int size, bool sharp) {
  // Both count and size must be at least 1, since both are divided by; plan_scaling() sees to the
  // size.
  a->from.assign(static_cast<size_t>(size), 0);
  a->next.assign(static_cast<size_t>(size), 0);
  a->weight.assign(static_cast<size_t>(size), 0);
  bool whole = size % count == 0;
  // The whole multiple that covers the picture, and that enlargement's size.
  int64_t factor = (size + count - 1) / count;
  // For 640 columns shown on 1000 pixels the factor is 2 and the enlargement 1280 wide.
  int64_t enlarged = count * factor;
  for (int p = 0; p < size; p++) {
    int64_t from, next, weight = 0;
    if (whole) {
      from = next = p / (size / count);
    } else if (!sharp) {
      from = next =
          std::min<int64_t>((2 * p + 1) * static_cast<int64_t>(count) / (2 * size), count - 1);
    } else {
      // The centre of picture pixel p in the enlargement, in half-pixels:
      // (p + 1/2) * enlarged / size - 1/2, as num / den.
      int64_t num = (2 * p + 1) * enlarged - size, den = 2 * static_cast<int64_t>(size);
      if (num < 0) num = 0;
      int64_t at = num / den;
      // The remainder becomes 256ths, rounded. With 640 on 1000, pixel 1 has num 2840 and den
      // 2000: at is 1, the weight 108, from 0 and next 1, so it is 148 parts column 0 and 108
      // parts column 1.
      weight = ((num % den) * 256 + den / 2) / den;
      from = at / factor;
      next = std::min(at + 1, enlarged - 1) / factor;
      // Rounding can reach a full 256, which means the second pixel alone.
      if (weight == 256) {
        from = next;
        weight = 0;
      }
      // Both enlarged pixels lie inside the same screen pixel, so there is nothing to blend.
      if (from == next) weight = 0;
    }
    // A second pixel of no weight must not count in the reach tables below, or changes to it would
    // redraw pixels it does not affect.
    if (weight == 0) next = from;
    a->from[static_cast<size_t>(p)] = static_cast<int16_t>(from);
    a->next[static_cast<size_t>(p)] = static_cast<int16_t>(next);
    a->weight[static_cast<size_t>(p)] = static_cast<uint16_t>(weight);
  }
  // These starting values mean "reaches nothing" and stay so for a screen pixel that a small
  // picture skips: nearest-neighbour 640 on 320 uses only the odd columns.
  a->reach_first.assign(static_cast<size_t>(count), size);
  a->reach_last.assign(static_cast<size_t>(count), -1);
  for (int p = 0; p < size; p++) {
    for (int s : {a->from[static_cast<size_t>(p)], a->next[static_cast<size_t>(p)]}) {
      a->reach_first[static_cast<size_t>(s)] = std::min(a->reach_first[static_cast<size_t>(s)], p);
      a->reach_last[static_cast<size_t>(s)] = std::max(a->reach_last[static_cast<size_t>(s)], p);
    }
  }
}

// The picture pixels that screen pixels first..last reach: *lo..*hi.
void reach(const scale_axis &a, int first, int last, int *lo, int *hi) {
  *lo = static_cast<int>(a.from.size());
  *hi = -1;
  // Skipped pixels leave the range as it is; if all of them are skipped, lo stays above hi and
  // scale_block() draws nothing.
  for (int s = first; s <= last; s++) {
    *lo = std::min(*lo, a.reach_first[static_cast<size_t>(s)]);
    *hi = std::max(*hi, a.reach_last[static_cast<size_t>(s)]);
  }
}

// Each channel must be at most 255, or it would spill into its neighbour's bits.
inline uint32_t pack(const pixel_layout &l, unsigned r, unsigned g, unsigned b) {
  return l.fixed | r << l.red_shift | g << l.green_shift | b << l.blue_shift;
}

}  // namespace

void plan_scaling(scaling *s, int window_width, int window_height, bool sharp) {
  // A size of 0 would make the later divisions fail.
  s->window_width = std::max(window_width, 1);
  s->window_height = std::max(window_height, 1);
  // As large as fits with the screen's 4:3 shape.
  if (static_cast<int64_t>(s->window_width) * screen_height >=
      static_cast<int64_t>(s->window_height) * screen_width) {
    // The window is wider than 4:3: 1920x1080 gives a 1440x1080 picture with bars of 240 at the
    // sides.
    s->height = s->window_height;
    s->width = std::max(
        1, static_cast<int>(static_cast<int64_t>(s->height) * screen_width / screen_height));
  } else {
    // The window is taller than 4:3: 800x1000 gives 800x600 with bars of 200 above and below.
    s->width = s->window_width;
    s->height = std::max(
        1, static_cast<int>(static_cast<int64_t>(s->width) * screen_height / screen_width));
  }
  s->left = (s->window_width - s->width) / 2;
  s->top = (s->window_height - s->height) / 2;
  // 1280x960 gives 2, while 1440x1080 is no whole multiple and gives 0.
  s->factor = s->width % screen_width == 0 && s->height == s->width / screen_width * screen_height
                  ? s->width / screen_width
                  : 0;
  plan_axis(&s->x, screen_width, s->width, sharp);
  plan_axis(&s->y, screen_height, s->height, sharp);
}

void window_to_screen(const scaling &s, int wx, int wy, int *x, int *y) {
  int64_t sx = (static_cast<int64_t>(wx) - s.left) * screen_width;
  int64_t sy = (static_cast<int64_t>(wy) - s.top) * screen_height;
  // Floor division, so that the bar left of the picture gives column 0.
  sx = sx < 0 ? -1 : sx / s.width;
  // Plain division rounds towards zero, so negatives are set to -1 first; the clamp then brings
  // both ends onto the screen.
  sy = sy < 0 ? -1 : sy / s.height;
  *x = static_cast<int>(std::clamp<int64_t>(sx, 0, screen_width - 1));
  *y = static_cast<int>(std::clamp<int64_t>(sy, 0, screen_height - 1));
}

// The plan must match the buffer behind out, and each index must be below 16, as nothing here
// checks them.
pixel_rect scale_block(const scaling &s, const uint8_t *indices, const uint8_t rgb[16][3],
                       const pixel_layout &layout, int x1, int x2, int y1, int y2, uint32_t *out,
                       int pitch) {
  int px1, px2, py1, py2;
  // The ranges take in every picture pixel that blends a changed screen pixel, so edges shared
  // with unchanged neighbours are redrawn too.
  reach(s.x, x1, x2, &px1, &px2);
  reach(s.y, y1, y2, &py1, &py2);
  if (px1 > px2 || py1 > py2) return {0, 0, 0, 0};
  uint32_t packed[16];
  for (int i = 0; i < 16; i++) packed[i] = pack(layout, rgb[i][0], rgb[i][1], rgb[i][2]);

  // Colour channel c of screen pixels a and b mixed, b weighing w of 256.
  auto mix = [rgb](const uint8_t *row, int a, int b, unsigned w, int c) {
    // The sum is at most 255 * 256; the division waits until the rows are mixed as well.
    return rgb[row[a]][c] * (256 - w) + rgb[row[b]][c] * w;
  };
  const int16_t *from = s.x.from.data(), *next = s.x.next.data();
  const uint16_t *weight = s.x.weight.data();
  for (int py = py1; py <= py2; py++) {
    // o points at the picture's left edge, not at px1, so it is indexed by picture column.
    uint32_t *o = out + static_cast<int64_t>(s.top + py) * pitch + s.left;
    size_t y = static_cast<size_t>(py);
    // A row made like the one above it is a copy of it.
    if (py > py1 && s.y.from[y] == s.y.from[y - 1] && s.y.next[y] == s.y.next[y - 1] &&
        s.y.weight[y] == s.y.weight[y - 1]) {
      // The first row is never copied, because the row above it was not drawn by this call and may
      // hold something else.
      std::memcpy(o + px1, o - pitch + px1, static_cast<size_t>(px2 - px1 + 1) * sizeof *o);
      continue;
    }
    const uint8_t *ra = indices + static_cast<int64_t>(s.y.from[y]) * screen_width;
    const uint8_t *rb = indices + static_cast<int64_t>(s.y.next[y]) * screen_width;
    unsigned wy = s.y.weight[y];
    for (int px = px1; px <= px2; px++) {
      int a = from[px], b = next[px];
      unsigned wx = weight[px];
      // With no weight either way the colour is exact; whole multiples and nearest-neighbour
      // always come through here.
      if (wy == 0 && wx == 0) {
        o[px] = packed[ra[a]];
        continue;
      }
      unsigned c[3];
      for (int k = 0; k < 3; k++) {
        unsigned top = mix(ra, a, b, wx, k), bottom = mix(rb, a, b, wx, k);
        // The two weights multiply to 65536 in total, so adding half of that before the shift
        // rounds to the nearest, and the result stays within 255.
        c[k] = (top * (256 - wy) + bottom * wy + 32768) >> 16;
      }
      o[px] = pack(layout, c[0], c[1], c[2]);
    }
  }
  // The rectangle is in window pixels, bars counted, as the display wants it.
  return {s.left + px1, s.top + py1, px2 - px1 + 1, py2 - py1 + 1};
}

}  // namespace plat::detail
