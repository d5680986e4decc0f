// Build tool: turns an 8x8 PSF console font (PSF1 or PSF2, gzipped or plain,
// with a Unicode table) into the C++ table of the screen's code page 437 text
// font. Usage: fontgen FONT.psf[.gz] OUT.cpp
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Unicode code point of every code page 437 byte.
const uint16_t cp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

int fail(const char *path, const char *why) {
  std::fprintf(stderr, "fontgen: %s: %s\n", path, why);
  return 1;
}

uint32_t le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Decodes one UTF-8 code point at data[*at]; returns -1 on a bad sequence.
long utf8(const std::vector<uint8_t> &data, size_t *at) {
  uint8_t c = data[(*at)++];
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0) return -1;
  long cp = c & (0x3F >> extra);
  for (int i = 0; i < extra; i++) {
    if (*at >= data.size()) return -1;
    cp = cp << 6 | (data[(*at)++] & 0x3F);
  }
  return cp;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fontgen FONT.psf[.gz] OUT.cpp\n");
    return 2;
  }
  const char *path = argv[1];
  gzFile in = gzopen(path, "rb");
  if (in == nullptr) return fail(path, "cannot be opened");
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  int got;
  while ((got = gzread(in, chunk, sizeof chunk)) > 0) data.insert(data.end(), chunk, chunk + got);
  gzclose(in);
  if (got < 0) return fail(path, "cannot be read");

  // glyph index -> the Unicode code points it shows
  size_t glyphs = 0, height = 0, width = 0, bytes_per_glyph = 0, offset = 0;
  std::vector<std::vector<long>> unicode;
  bool psf2 = false;
  if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    glyphs = (data[2] & 1) ? 512 : 256;
    height = data[3];
    width = 8;
    bytes_per_glyph = height;
    offset = 4;
    if (!(data[2] & 2)) return fail(path, "PSF1 font without a Unicode table");
  } else if (data.size() >= 32 && le32(&data[0]) == 0x864AB572u) {
    psf2 = true;
    offset = le32(&data[8]);
    if (!(le32(&data[12]) & 1)) return fail(path, "PSF2 font without a Unicode table");
    glyphs = le32(&data[16]);
    bytes_per_glyph = le32(&data[20]);
    height = le32(&data[24]);
    width = le32(&data[28]);
  } else {
    return fail(path, "not a PSF font");
  }
  if (width != 8 || height != 8) return fail(path, "the font's glyphs are not 8x8");
  if (bytes_per_glyph != 8 || glyphs > 4096 || data.size() < offset + glyphs * bytes_per_glyph)
    return fail(path, "the font is cut short");

  unicode.resize(glyphs);
  size_t at = offset + glyphs * bytes_per_glyph;
  for (size_t g = 0; g < glyphs; g++) {
    bool sequence = false;
    for (;;) {
      if (psf2) {
        if (at >= data.size()) return fail(path, "the Unicode table is cut short");
        if (data[at] == 0xFF) {
          at++;
          break;
        }
        if (data[at] == 0xFE) {
          at++;
          sequence = true;
          continue;
        }
        long cp = utf8(data, &at);
        if (cp < 0) return fail(path, "the Unicode table is not valid UTF-8");
        if (!sequence) unicode[g].push_back(cp);
      } else {
        if (at + 2 > data.size()) return fail(path, "the Unicode table is cut short");
        unsigned cp = data[at] | data[at + 1] << 8;
        at += 2;
        if (cp == 0xFFFF) break;
        if (cp == 0xFFFE) {
          sequence = true;
          continue;
        }
        if (!sequence) unicode[g].push_back(cp);
      }
    }
  }

  FILE *out = std::fopen(argv[2], "w");
  if (out == nullptr) return fail(argv[2], "cannot be written");
  std::fprintf(out,
               "// Generated by fontgen from %s: do not edit.\n"
               "#include <cstdint>\n\nnamespace plat::detail {\n\n"
               "// The 8x8 glyph of every code page 437 byte, top row first, bit 7 leftmost.\n"
               "extern const uint8_t textfont[256][8] = {\n",
               path);
  for (int b = 0; b < 256; b++) {
    const uint8_t *glyph = nullptr;
    for (size_t g = 0; g < glyphs && glyph == nullptr && b != 0; g++)
      for (long cp : unicode[g])
        if (cp == cp437[b]) {
          glyph = &data[offset + g * bytes_per_glyph];
          break;
        }
    std::fprintf(out, "    {");
    for (int r = 0; r < 8; r++) std::fprintf(out, "%s0x%02X", r ? ", " : "", glyph ? glyph[r] : 0);
    std::fprintf(out, "},  // 0x%02X\n", b);
  }
  std::fprintf(out, "};\n\n}  // namespace plat::detail\n");
  if (std::fclose(out) != 0) return fail(argv[2], "cannot be written");
  return 0;
}
