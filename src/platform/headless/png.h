// Writing the screen as a PNG picture: 8-bit RGB, no interlace.
#pragma once

#include <cstdint>

namespace plat::detail {

// Writes width x height pixels of RGB (3 bytes a pixel, row by row) to path.
// False when the file cannot be written; errno then says why.
bool write_png(const char *path, const uint8_t *rgb, int width, int height);

}  // namespace plat::detail
