// Reading back the program's capture files through the libraries that read
// them everywhere: the kind of a PNG (libpng), a sound file (libsndfile) and
// an animated GIF (giflib), frame by frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/files.h"

namespace testsupport {

// What a PNG file's header says it is.
struct png_kind {
  bool ok = false;
  int width = 0, height = 0;
  int bit_depth = 0;
  bool palette = false;  // a palette image
  int colours = 0;       // entries of its palette
};
png_kind read_png_kind(const std::string &path);

struct sound {
  bool ok = false;
  bool rf64 = false;  // else a RIFF WAVE file
  int rate = 0, channels = 0;
  bool pcm16 = false;
  int64_t frames = 0;            // samples per channel
  std::vector<int16_t> samples;  // when read with them
};
sound read_sound(const std::string &path, bool with_samples = true);

struct gif_frame {
  int left, top, width, height;
  int delay_cs;
  int64_t start_cs;      // when it begins: the delays of the frames before it
  bool changes;          // it changes the colour of a pixel
  bool changes_watched;  // it changes the colour of a pixel in the watched rectangle
};

// A rectangle of the picture, both corners included.
struct area {
  int x1, y1, x2, y2;
};

struct animation {
  bool ok = false;
  int width = 0, height = 0;
  bool loops = false;  // the block that makes viewers play it over and over
  std::vector<gif_frame> frames;
  int64_t total_cs = 0;
  picture at;    // the whole picture showing at_cs centiseconds in
  picture last;  // the whole picture at the end
};
// The GIF frame by frame; each frame says whether it changed the watched
// rectangle (none by default).
animation read_gif(const std::string &path, int64_t at_cs = 0, area watched = {0, 0, -1, -1});

}  // namespace testsupport
