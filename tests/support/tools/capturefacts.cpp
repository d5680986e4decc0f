// What the shell tests read from the capture files, through the same readers
// as the tests in C++ (support/captures.h, support/files.h):
//   capturefacts png FILE size           "WIDTH HEIGHT"
//   capturefacts png FILE mean X Y SIDE  the mean red, green and blue of that
//                                        square, in linear light (0 to 1)
//   capturefacts png FILE argb           the size, then every pixel as one
//                                        ARGB number, as a window's icon
//                                        property has it
//   capturefacts wav FILE                "RATE FIRST LAST FLIPS": the sample
//                                        rate, the first and last sample that
//                                        is not silent (counted from 1; 0 0
//                                        when all are), and the sign changes
//                                        between them
//   capturefacts gif FILE X1 Y1 X2 Y2    "FRAMES TOTAL" (the frames, and their
//                                        delays added up, in hundredths of a
//                                        second), then one line a frame:
//                                        "START DELAY CHANGES", when it begins
//                                        and how long it shows (hundredths),
//                                        and 1 when it changes the colour of a
//                                        pixel in the rectangle X1,Y1-X2,Y2
//                                        (corners included), else 0
// Exit status 1 when the file cannot be read as such.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/captures.h"
#include "support/files.h"

namespace {

double linear(int v) {
  double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int png(int argc, char **argv) {
  testsupport::picture p = testsupport::read_png(argv[2], true);
  if (p.width == 0) return 1;
  std::string what = argv[3];
  if (what == "size" && argc == 4) {
    std::printf("%d %d\n", p.width, p.height);
  } else if (what == "mean" && argc == 7) {
    int x = std::atoi(argv[4]), y = std::atoi(argv[5]), side = std::atoi(argv[6]);
    if (x < 0 || y < 0 || side < 1 || x + side > p.width || y + side > p.height) return 1;
    double sum[3] = {0, 0, 0};
    for (int row = y; row < y + side; row++)
      for (int col = x; col < x + side; col++)
        for (int c = 0; c < 3; c++) sum[c] += linear(p.at(col, row)[c]);
    double n = static_cast<double>(side) * side;
    std::printf("%.4f %.4f %.4f\n", sum[0] / n, sum[1] / n, sum[2] / n);
  } else if (what == "argb" && argc == 4) {
    std::printf("%d\n%d\n", p.width, p.height);
    for (size_t i = 0; i < p.alpha.size(); i++) {
      const uint8_t *q = &p.rgb[i * 3];
      std::printf("%lu\n", static_cast<unsigned long>(p.alpha[i]) << 24 |
                               static_cast<unsigned long>(q[0]) << 16 |
                               static_cast<unsigned long>(q[1]) << 8 | q[2]);
    }
  } else {
    return 1;
  }
  return 0;
}

int wav(const char *path) {
  testsupport::sound s = testsupport::read_sound(path);
  if (!s.ok || s.channels != 1) return 1;
  long long first = 0, last = 0, flips = 0;
  int prev = 0;
  for (size_t i = 0; i < s.samples.size(); i++) {
    int v = s.samples[i];
    if (v == 0) continue;
    if (first == 0) first = static_cast<long long>(i) + 1;
    last = static_cast<long long>(i) + 1;
    if (prev != 0 && (prev < 0) != (v < 0)) flips++;
    prev = v;
  }
  std::printf("%d %lld %lld %lld\n", s.rate, first, last, flips);
  return 0;
}

int gif(char **argv) {
  testsupport::area watched{std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                            std::atoi(argv[6])};
  testsupport::animation a = testsupport::read_gif(argv[2], 0, watched);
  if (!a.ok) return 1;
  std::printf("%zu %lld\n", a.frames.size(), static_cast<long long>(a.total_cs));
  for (const testsupport::gif_frame &f : a.frames)
    std::printf("%lld %d %d\n", static_cast<long long>(f.start_cs), f.delay_cs,
                f.changes_watched ? 1 : 0);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 4 && std::strcmp(argv[1], "png") == 0) return png(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "wav") == 0) return wav(argv[2]);
  if (argc == 7 && std::strcmp(argv[1], "gif") == 0) return gif(argv);
  std::fprintf(stderr,
               "usage: capturefacts png FILE size|mean X Y SIDE|argb | wav FILE | "
               "gif FILE X1 Y1 X2 Y2\n");
  return 1;
}
