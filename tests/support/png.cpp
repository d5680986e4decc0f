// Reading PNG files back through libpng, whatever their kind.
#include <png.h>

#include "support/files.h"

namespace testsupport {

// Decoding goes through libpng's simplified interface, which converts each kind of PNG to 8-bit
// channels, and a failure returns an empty picture. at() relies on that row-by-row layout and
// needs x and y inside the picture.
std::array<uint8_t, 3> picture::at(int x, int y) const {
  size_t i = (static_cast<size_t>(y) * width + x) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

picture read_png(const std::string &path, bool with_alpha) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // The limit bounds the buffer allocated below; leaving before the finishing call means freeing
  // the image here.
  if (image.width > 10000 || image.height > 10000) {
    png_image_free(&image);
    return {};
  }
  image.format = with_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  picture p;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  if (!with_alpha) {
    p.rgb = std::move(pixels);
    return p;
  }
  size_t n = static_cast<size_t>(p.width) * p.height;
  p.rgb.resize(n * 3);
  p.alpha.resize(n);
  // Pixel 2 has bytes 8 to 11: three go to rgb[6] onwards, the last to alpha[2].
  for (size_t i = 0; i < n; i++) {
    for (int c = 0; c < 3; c++) p.rgb[i * 3 + c] = pixels[i * 4 + c];
    p.alpha[i] = pixels[i * 4 + 3];
  }
  return p;
}

}  // namespace testsupport
