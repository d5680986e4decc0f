// Reading the capture files back through libpng, libsndfile and giflib.
#include "support/captures.h"

#include <gif_lib.h>
#include <png.h>
#include <sndfile.h>

#include <cstdio>
#include <cstring>

namespace testsupport {

// Each reader hands one file to its library and copies the answers into a plain struct whose ok
// flag starts false, so a caller checks ok before trusting the rest. The PNG and sound readers
// take mostly header facts, while read_gif paints the frames in order onto one canvas and compares
// each pixel with what was there to tell what a frame changed.
png_kind read_png_kind(const std::string &path) {
  png_kind k;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return k;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to this setjmp, which then returns nonzero: the block
  // is skipped, and the destroy and fclose calls below still run.
  if (info != nullptr && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_read_info(png, info);
    k.width = static_cast<int>(png_get_image_width(png, info));
    k.height = static_cast<int>(png_get_image_height(png, info));
    k.bit_depth = png_get_bit_depth(png, info);
    k.palette = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    png_colorp colours = nullptr;
    int n = 0;
    if (png_get_PLTE(png, info, &colours, &n) != 0) k.colours = n;
    k.ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return k;
}

sound read_sound(const std::string &path, bool with_samples) {
  sound s;
  SF_INFO info{};
  SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
  if (f == nullptr) return s;
  s.rf64 = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64;
  s.pcm16 = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
  s.rate = info.samplerate;
  s.channels = info.channels;
  s.frames = info.frames;
  s.ok = true;
  if (with_samples) {
    // Samples are interleaved, so 100 stereo frames need 200 values; reading fewer than the header
    // promised clears ok.
    s.samples.resize(static_cast<size_t>(info.frames * info.channels));
    s.ok = sf_read_short(f, s.samples.data(), static_cast<sf_count_t>(s.samples.size())) ==
           static_cast<sf_count_t>(s.samples.size());
  }
  sf_close(f);
  return s;
}

animation read_gif(const std::string &path, int64_t at_cs, area watched) {
  animation a;
  int error = 0;
  GifFileType *gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return a;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return a;
  }
  a.width = gif->SWidth;
  a.height = gif->SHeight;
  picture canvas;
  canvas.width = a.width;
  canvas.height = a.height;
  // The canvas starts black, so a first frame that paints only black counts as changing nothing.
  canvas.rgb.assign(static_cast<size_t>(a.width) * a.height * 3, 0);
  a.ok = true;
  for (int i = 0; i < gif->ImageCount; i++) {
    const SavedImage &image = gif->SavedImages[i];
    for (int e = 0; e < image.ExtensionBlockCount; e++) {
      const ExtensionBlock &b = image.ExtensionBlocks[e];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0)
        a.loops = true;
    }
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    const GifImageDesc &d = image.ImageDesc;
    const ColorMapObject *map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
    // A frame reaching outside the picture would write past canvas.rgb; reading stops there,
    // keeping the frames before it.
    if (map == nullptr || d.Left + d.Width > a.width || d.Top + d.Height > a.height) {
      a.ok = false;
      break;
    }
    gif_frame frame{d.Left, d.Top, d.Width, d.Height, control.DelayTime, a.total_cs, false, false};
    for (int y = 0; y < d.Height; y++)
      for (int x = 0; x < d.Width; x++) {
        int index = image.RasterBits[y * d.Width + x];
        // An index beyond the colour map falls back to entry 0, which keeps the lookup inside
        // Colors.
        const GifColorType &c = map->Colors[index < map->ColorCount ? index : 0];
        size_t at = (static_cast<size_t>(d.Top + y) * a.width + d.Left + x) * 3;
        int px = d.Left + x, py = d.Top + y;
        bool differs = canvas.rgb[at] != c.Red || canvas.rgb[at + 1] != c.Green ||
                       canvas.rgb[at + 2] != c.Blue;
        frame.changes = frame.changes || differs;
        // The default rectangle ends at -1, before it starts, so no pixel matches.
        if (differs && px >= watched.x1 && px <= watched.x2 && py >= watched.y1 && py <= watched.y2)
          frame.changes_watched = true;
        canvas.rgb[at] = c.Red;
        canvas.rgb[at + 1] = c.Green;
        canvas.rgb[at + 2] = c.Blue;
      }
    a.frames.push_back(frame);
    // The end is exclusive: with delays 10 and 20, at_cs 10 picks the second frame. This must
    // precede adding the delay; a time past the end leaves a.at empty.
    if (a.total_cs <= at_cs && at_cs < a.total_cs + control.DelayTime) a.at = canvas;
    a.total_cs += control.DelayTime;
  }
  a.last = canvas;
  DGifCloseFile(gif, &error);
  return a;
}

}  // namespace testsupport
