// The PNG writer: a signature, IHDR, one zlib-compressed IDAT and IEND.
#include "platform/headless/png.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace plat::detail {

namespace {

// Builds the whole picture in memory and opens the file only once it is complete: write_png lays
// out the rows, compresses them in one call, wraps each part through chunk, whose numbers put32
// appends high byte first, and writes everything at once.
void put32(std::vector<uint8_t> *out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

void chunk(std::vector<uint8_t> *out, const char *type, const uint8_t *data, size_t size) {
  put32(out, static_cast<uint32_t>(size));
  size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  out->insert(out->end(), data, data + size);
  // The checksum covers the type and the data but not the length, so it runs from start, taken
  // after the length went in; the 4 is the type's letters.
  uLong crc = crc32(0, out->data() + start, static_cast<uInt>(size + 4));
  put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool write_png(const char *path, const uint8_t *rgb, int width, int height) {
  size_t row = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> raw;
  raw.reserve((row + 1) * height);
  for (int y = 0; y < height; y++) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), rgb + y * row, rgb + (y + 1) * row);
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  // packed_size goes in as the room there is and comes back as the compressed length, hence its
  // use for IDAT below.
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) !=
      Z_OK) {
    errno = ENOMEM;
    return false;
  }

  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put32(&header, static_cast<uint32_t>(width));
  put32(&header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  chunk(&file, "IHDR", header.data(), header.size());
  chunk(&file, "IDAT", packed.data(), packed_size);
  chunk(&file, "IEND", nullptr, 0);

  FILE *f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // Buffered bytes may fail to be written as late as the close.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

}  // namespace plat::detail
