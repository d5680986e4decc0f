/* What the shell tests read from a PNG, through libpng:
 *   pngpixels FILE size             "WIDTH HEIGHT"
 *   pngpixels FILE mean X Y SIDE    the mean red, green and blue of that square,
 *                                   in linear light (0 to 1)
 *   pngpixels FILE argb             the size, then every pixel as one ARGB
 *                                   number, as a window's icon property has it
 * Exit status 1 when the file is not a PNG libpng reads. */
#include <math.h>
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static double linear(int v) {
  double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
}

int main(int argc, char **argv) {
  png_image png;
  memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (argc < 3 || !png_image_begin_read_from_file(&png, argv[1])) return 1;
  png.format = PNG_FORMAT_RGBA;
  unsigned char *p = malloc(PNG_IMAGE_SIZE(png));
  if (p == NULL || !png_image_finish_read(&png, NULL, p, 0, NULL)) return 1;
  int w = (int)png.width, h = (int)png.height;
  if (strcmp(argv[2], "size") == 0) {
    printf("%d %d\n", w, h);
  } else if (strcmp(argv[2], "mean") == 0 && argc == 6) {
    int x = atoi(argv[3]), y = atoi(argv[4]), side = atoi(argv[5]);
    if (x < 0 || y < 0 || side < 1 || x + side > w || y + side > h) return 1;
    double sum[3] = {0, 0, 0};
    for (int row = y; row < y + side; row++)
      for (int col = x; col < x + side; col++)
        for (int c = 0; c < 3; c++) sum[c] += linear(p[((size_t)row * w + col) * 4 + c]);
    double n = (double)side * side;
    printf("%.4f %.4f %.4f\n", sum[0] / n, sum[1] / n, sum[2] / n);
  } else if (strcmp(argv[2], "argb") == 0) {
    printf("%d\n%d\n", w, h);
    for (size_t i = 0; i < (size_t)w * h; i++) {
      const unsigned char *q = p + i * 4;
      printf("%lu\n", (unsigned long)q[3] << 24 | (unsigned long)q[0] << 16 |
                          (unsigned long)q[1] << 8 | q[2]);
    }
  } else {
    return 1;
  }
  return 0;
}
