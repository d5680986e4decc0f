// The program's icon, cut from a screenshot of the machine and scaled to every
// size a desktop asks for, and the pixels the window shows as its icon.
//
//   icongen SCREEN.png X Y SIDE OUTDIR WINDOW-SOURCE WINDOW-SIZE SIZE...
//
// Cuts the SIDE x SIDE square at (X, Y) out of SCREEN.png and writes it at each
// SIZE as OUTDIR/SIZExSIZE/quaffomat.png, and at WINDOW-SIZE as a C++ source
// defining plat::detail::window_icon. Each output pixel is the average, in
// linear light, of the part of the square it covers, so a picture made of
// whole screen pixels stays even at any size, smaller or larger.
#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct image {
  int width = 0, height = 0;
  std::vector<float> linear;  // 3 channels a pixel, row by row, in linear light
};

float to_linear(int v) {
  float c = static_cast<float>(v) / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

uint8_t to_srgb(float c) {
  c = c < 0 ? 0 : c > 1 ? 1 : c;
  float v = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

bool fail(const std::string &what) {
  std::fprintf(stderr, "icongen: %s\n", what.c_str());
  return false;
}

// The square (x, y, side) of the PNG at path, in linear light.
bool cut(const char *path, int x, int y, int side, image *out) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path))
    return fail(std::string(path) + ": " + png.message);
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr))
    return fail(std::string(path) + ": " + png.message);
  int width = static_cast<int>(png.width), height = static_cast<int>(png.height);
  if (x < 0 || y < 0 || side < 1 || x + side > width || y + side > height)
    return fail(std::string(path) + ": the square lies outside the picture");
  out->width = out->height = side;
  out->linear.resize(static_cast<size_t>(side) * side * 3);
  for (int row = 0; row < side; row++)
    for (int i = 0; i < side * 3; i++)
      out->linear[static_cast<size_t>(row) * side * 3 + i] =
          to_linear(rgb[(static_cast<size_t>(y + row) * width + x) * 3 + i]);
  return true;
}

// The weights by which each of `from` cells makes up each of `to` cells when
// both cover the same length: weights[t * from + f], each row adding to 1.
std::vector<float> coverage(int from, int to) {
  std::vector<float> weights(static_cast<size_t>(from) * to, 0.0f);
  double step = static_cast<double>(from) / to;
  for (int t = 0; t < to; t++) {
    double lo = t * step, hi = (t + 1) * step;
    for (int f = static_cast<int>(lo); f < from && f < hi; f++) {
      double part = std::fmin(hi, f + 1.0) - std::fmax(lo, f);
      if (part > 0) weights[static_cast<size_t>(t) * from + f] = static_cast<float>(part / step);
    }
  }
  return weights;
}

// The picture at size x size: each pixel the average of the area it covers.
std::vector<uint8_t> scaled(const image &in, int size) {
  std::vector<float> wx = coverage(in.width, size), wy = coverage(in.height, size);
  // Across first, then down.
  std::vector<float> across(static_cast<size_t>(in.height) * size * 3, 0.0f);
  for (int row = 0; row < in.height; row++)
    for (int t = 0; t < size; t++)
      for (int f = 0; f < in.width; f++) {
        float w = wx[static_cast<size_t>(t) * in.width + f];
        if (w == 0) continue;
        for (int c = 0; c < 3; c++)
          across[(static_cast<size_t>(row) * size + t) * 3 + c] +=
              w * in.linear[(static_cast<size_t>(row) * in.width + f) * 3 + c];
      }
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int t = 0; t < size; t++)
    for (int col = 0; col < size; col++) {
      float sum[3] = {0, 0, 0};
      for (int f = 0; f < in.height; f++) {
        float w = wy[static_cast<size_t>(t) * in.height + f];
        if (w == 0) continue;
        for (int c = 0; c < 3; c++)
          sum[c] += w * across[(static_cast<size_t>(f) * size + col) * 3 + c];
      }
      uint8_t *p = &rgba[(static_cast<size_t>(t) * size + col) * 4];
      for (int c = 0; c < 3; c++) p[c] = to_srgb(sum[c]);
      p[3] = 255;
    }
  return rgba;
}

// Writes the file through a temporary name, so that it is whole or not there.
bool settle(const std::string &temporary, const std::string &path, bool written) {
  if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::string why = std::strerror(errno);
  std::remove(temporary.c_str());
  return fail(path + ": cannot write it: " + why);
}

bool write_png(const std::string &path, const std::vector<uint8_t> &rgba, int size) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(size);
  png.height = static_cast<png_uint_32>(size);
  png.format = PNG_FORMAT_RGBA;
  std::string temporary = path + ".tmp";
  bool written = png_image_write_to_file(&png, temporary.c_str(), 0, rgba.data(), 0, nullptr);
  if (!written) errno = EIO;
  return settle(temporary, path, written);
}

bool write_source(const std::string &path, const std::vector<uint8_t> &rgba, int size) {
  std::string temporary = path + ".tmp";
  FILE *f = std::fopen(temporary.c_str(), "w");
  if (f == nullptr) return fail(path + ": cannot write it: " + std::strerror(errno));
  std::fprintf(f,
               "// The window's icon: the machine's own picture, made by icongen.\n"
               "#include \"platform/window/icon.h\"\n\n"
               "namespace plat::detail {\n\n"
               "namespace {\n\n"
               "const unsigned char pixels[] = {");
  for (size_t i = 0; i < rgba.size(); i++)
    std::fprintf(f, "%s%u,", i % 16 == 0 ? "\n    " : " ", rgba[i]);
  std::fprintf(f,
               "\n};\n\n"
               "}  // namespace\n\n"
               "extern const window_icon_picture window_icon = {%d, %d, pixels};\n\n"
               "}  // namespace plat::detail\n",
               size, size);
  bool written = std::ferror(f) == 0;
  if (std::fclose(f) != 0) written = false;
  return settle(temporary, path, written);
}

bool whole(const char *text, int *out) {
  char *end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (*text == 0 || *end != 0 || v < 0 || v > 4096) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  int x = 0, y = 0, side = 0, window_size = 0;
  if (argc < 9 || !whole(argv[2], &x) || !whole(argv[3], &y) || !whole(argv[4], &side) ||
      !whole(argv[7], &window_size) || window_size < 1) {
    std::fprintf(stderr,
                 "usage: icongen SCREEN.png X Y SIDE OUTDIR WINDOW-SOURCE WINDOW-SIZE SIZE...\n");
    return 2;
  }
  image square;
  if (!cut(argv[1], x, y, side, &square)) return 1;
  std::string outdir = argv[5];
  for (int i = 8; i < argc; i++) {
    int size = 0;
    if (!whole(argv[i], &size) || size < 1) return fail(std::string("bad size ") + argv[i]), 2;
    std::string folder = outdir + "/" + argv[i] + "x" + argv[i];
    for (const std::string &dir : {outdir, folder})
      if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
        return fail(dir + ": cannot make it: " + std::strerror(errno)), 1;
    if (!write_png(folder + "/quaffomat.png", scaled(square, size), size)) return 1;
  }
  if (!write_source(argv[6], scaled(square, window_size), window_size)) return 1;
  return 0;
}
