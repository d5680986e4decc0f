// Screenshots as PNG files through libpng: the screen as an 8-bit palette
// image with the palette in force, or any RGB picture.
#include <png.h>

#include <cstring>
#include <vector>

#include "platform/capture.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace plat::detail {

namespace {

// One picture to encode, and what became of it.
struct png_job {
  int width, height;
  int colour_type;           // PNG_COLOR_TYPE_PALETTE or PNG_COLOR_TYPE_RGB
  const png_color *palette;  // 16 colours, for a palette image
  const uint8_t *pixels;
  size_t row_bytes;
  std::vector<uint8_t> *out;
  char error[128];
};

void on_error(png_structp png, png_const_charp message) {
  png_job *job = static_cast<png_job *>(png_get_error_ptr(png));
  std::strncpy(job->error, message, sizeof job->error - 1);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp png, png_bytep data, png_size_t size) {
  png_job *job = static_cast<png_job *>(png_get_io_ptr(png));
  job->out->insert(job->out->end(), data, data + size);
}

// The whole PNG file in job->out; false with job->error when libpng failed.
// Nothing here may need a destructor: libpng leaves by longjmp.
bool encode(png_job *job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, on_error, on_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, job, on_write, nullptr);
  png_set_IHDR(png, info, job->width, job->height, 8, job->colour_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (job->palette != nullptr) png_set_PLTE(png, info, job->palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < job->height; y++) png_write_row(png, job->pixels + y * job->row_bytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool save(const char *path, png_job *job, std::string *why) {
  std::vector<uint8_t> bytes;
  job->out = &bytes;
  job->error[0] = 0;
  if (!encode(job)) {
    *why = job->error[0] != 0 ? job->error : "the PNG library failed";
    return false;
  }
  outfile f;
  if (!outfile_whole(&f, path, why)) return false;
  outfile_write(&f, bytes.data(), bytes.size());
  return outfile_close(&f, why);
}

}  // namespace

bool save_screenshot(const char *path, std::string *why) {
  png_color palette[16];
  for (int i = 0; i < 16; i++) {
    uint8_t rgb[3];
    index_rgb(i, rgb);
    palette[i] = {rgb[0], rgb[1], rgb[2]};
  }
  png_job job{screen_width,
              screen_height,
              PNG_COLOR_TYPE_PALETTE,
              palette,
              screen_indices(),
              static_cast<size_t>(screen_width),
              nullptr,
              {}};
  return save(path, &job, why);
}

bool save_rgb_png(const char *path, const uint8_t *rgb, int width, int height, std::string *why) {
  png_job job{width,   height, PNG_COLOR_TYPE_RGB, nullptr, rgb, static_cast<size_t>(width) * 3,
              nullptr, {}};
  return save(path, &job, why);
}

}  // namespace plat::detail
