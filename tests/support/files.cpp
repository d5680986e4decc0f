// The files tests write and read back.
#include "support/files.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

uint32_t get32(const std::string &s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

}  // namespace

std::string fresh_path(const std::string &name) {
  static std::atomic<int> counter{0};
  return ::testing::TempDir() + "quaffomat_" + std::to_string(getpid()) + "_" +
         std::to_string(counter++) + "_" + name;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::vector<trace_line> read_trace(const std::string &path) {
  std::vector<trace_line> lines;
  std::istringstream in(read_file(path));
  std::string line;
  while (std::getline(in, line)) {
    size_t space = line.find(' ');
    trace_line t{std::atoll(line.substr(0, space).c_str()),
                 space == std::string::npos ? "" : line.substr(space + 1)};
    lines.push_back(t);
  }
  return lines;
}

std::array<uint8_t, 3> picture::at(int x, int y) const {
  size_t i = (static_cast<size_t>(y) * width + x) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

picture read_png(const std::string &path) {
  std::string s = read_file(path);
  const char signature[] = "\x89PNG\r\n\x1A\n";
  if (s.size() < 8 || s.compare(0, 8, signature, 8) != 0) return {};
  int width = 0, height = 0;
  std::string packed;
  bool ended = false;
  for (size_t at = 8; !ended;) {
    if (at + 12 > s.size()) return {};
    uint32_t size = get32(s, at);
    if (size > s.size() - at - 12) return {};
    std::string type = s.substr(at + 4, 4);
    const Bytef *body = reinterpret_cast<const Bytef *>(s.data() + at + 4);
    if (crc32(0, body, size + 4) != get32(s, at + 8 + size)) return {};
    std::string data = s.substr(at + 8, size);
    if (type == "IHDR") {
      if (size != 13 || data.compare(8, 5, "\x08\x02\x00\x00\x00", 5) != 0) return {};
      width = static_cast<int>(get32(data, 0));
      height = static_cast<int>(get32(data, 4));
    } else if (type == "IDAT") {
      packed += data;
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + size;
  }
  if (width <= 0 || height <= 0 || width > 10000 || height > 10000) return {};
  size_t row = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> raw((row + 1) * height);
  uLongf raw_size = raw.size();
  if (uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef *>(packed.data()),
                 packed.size()) != Z_OK ||
      raw_size != raw.size())
    return {};
  picture p;
  p.width = width;
  p.height = height;
  p.rgb.reserve(row * height);
  for (int y = 0; y < height; y++) {
    const uint8_t *line = raw.data() + y * (row + 1);
    if (line[0] != 0) return {};  // the program writes every row unfiltered
    p.rgb.insert(p.rgb.end(), line + 1, line + 1 + row);
  }
  return p;
}

}  // namespace testsupport
