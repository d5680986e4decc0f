// Reading PNG files back through libpng, whatever their kind.
#include <png.h>

#include "support/files.h"

namespace testsupport {

std::array<uint8_t, 3> picture::at(int x, int y) const {
  size_t i = (static_cast<size_t>(y) * width + x) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

picture read_png(const std::string &path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  if (image.width > 10000 || image.height > 10000) {
    png_image_free(&image);
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  picture p;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return {};
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  return p;
}

}  // namespace testsupport
