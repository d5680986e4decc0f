// The picture captured as an animated GIF through giflib. The screen is 16
// colours from a palette, which is what a GIF frame holds: each frame is the
// part of the index buffer that changed, with the palette in force, shown for
// as long as the picture stayed so. Times are counted in centiseconds from
// the start, so that the frames' delays add up to the whole run exactly.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/capture.h"
#include "platform/capture/internal.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/testhooks.h"

namespace plat::detail {

namespace {

constexpr int pixels = screen_width * screen_height;
// A picture that shows for less than this is merged into the one after it:
// viewers slow shorter frames down to a tenth of a second.
constexpr int64_t shortest_cs = 2;
constexpr int64_t longest_cs = 65535;  // what one frame's delay can hold

struct picture {
  std::vector<uint8_t> index;
  GifColorType colours[16];
};

struct picture_state {
  bool running = false;
  outfile file;
  GifFileType *gif = nullptr;
  ColorMapObject *map = nullptr;  // a frame's own palette, when it is not the first one's
  GifColorType first[16];         // the palette the GIF starts with
  int64_t origin_us = 0;
  uint64_t seen = 0;       // the screen_version() last looked at
  picture now;             // the screen as it is
  picture waiting;         // the picture whose time is still running
  int64_t waiting_cs = 0;  // since when it shows
  picture shown;           // what the frames written so far show
  bool any_shown = false;
};

picture_state cap;

int to_file(GifFileType *, const GifByteType *bytes, int count) {
  outfile_write(&cap.file, bytes, static_cast<size_t>(count));
  return cap.file.error == 0 ? count : 0;
}

int64_t now_cs() { return (elapsed_us() - cap.origin_us) / 10000; }

void take(picture *p) {
  std::memcpy(p->index.data(), screen_indices(), pixels);
  for (int i = 0; i < 16; i++) {
    uint8_t rgb[3];
    index_rgb(i, rgb);
    p->colours[i] = {rgb[0], rgb[1], rgb[2]};
  }
}

bool same_colours(const GifColorType *a, const GifColorType *b) {
  return std::memcmp(a, b, sizeof(GifColorType) * 16) == 0;
}

bool same_picture(const picture &a, const picture &b) {
  return same_colours(a.colours, b.colours) && a.index == b.index;
}

struct box {
  int left, top, right, bottom;  // both ends included; right < left when empty
};

// The pixels of p that show differently from what the GIF shows now.
box changed(const picture &p) {
  if (!cap.any_shown) return {0, 0, screen_width - 1, screen_height - 1};
  const picture &s = cap.shown;
  bool recoloured = !same_colours(p.colours, s.colours);
  box b{screen_width, screen_height, -1, -1};
  for (int y = 0; y < screen_height; y++) {
    const uint8_t *a = p.index.data() + y * screen_width, *o = s.index.data() + y * screen_width;
    for (int x = 0; x < screen_width; x++) {
      bool differs =
          recoloured ? std::memcmp(&p.colours[a[x]], &s.colours[o[x]], 3) != 0 : a[x] != o[x];
      if (!differs) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

// One frame: the box of p, shown for delay centiseconds.
bool put_frame(const picture &p, box b, int delay) {
  GraphicsControlBlock control{DISPOSE_DO_NOT, false, delay, NO_TRANSPARENT_COLOR};
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  ColorMapObject *map = nullptr;
  if (!same_colours(p.colours, cap.first)) {
    std::memcpy(cap.map->Colors, p.colours, sizeof p.colours);
    map = cap.map;
  }
  int width = b.right - b.left + 1, height = b.bottom - b.top + 1;
  if (EGifPutExtension(cap.gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR ||
      EGifPutImageDesc(cap.gif, b.left, b.top, width, height, false, map) == GIF_ERROR)
    return false;
  for (int y = b.top; y <= b.bottom; y++) {
    uint8_t *row = const_cast<uint8_t *>(p.index.data()) + y * screen_width + b.left;
    if (EGifPutLine(cap.gif, row, width) == GIF_ERROR) return false;
  }
  return true;
}

// p, shown for delay centiseconds: the part that changed, and for a delay
// longer than a frame holds, one-pixel frames that change nothing.
bool show(const picture &p, int64_t delay) {
  box b = changed(p);
  if (b.right < b.left) b = {0, 0, 0, 0};
  do {
    int part = static_cast<int>(std::min(delay, longest_cs));
    if (!put_frame(p, b, part)) return false;
    delay -= part;
    b = {0, 0, 0, 0};
  } while (delay > 0);
  cap.shown.index = p.index;
  std::memcpy(cap.shown.colours, p.colours, sizeof p.colours);
  cap.any_shown = true;
  return true;
}

// The netscape block that makes viewers play the GIF over and over.
bool put_loop() {
  static const GifByteType loop[3] = {1, 0, 0};
  return EGifPutExtensionLeader(cap.gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
         EGifPutExtensionBlock(cap.gif, 11, "NETSCAPE2.0") != GIF_ERROR &&
         EGifPutExtensionBlock(cap.gif, 3, loop) != GIF_ERROR &&
         EGifPutExtensionTrailer(cap.gif) != GIF_ERROR;
}

std::string reason(int code) {
  if (cap.file.error != 0) return std::strerror(cap.file.error);
  const char *library = GifErrorString(code);
  return library != nullptr ? library : "the GIF library failed";
}

void give_up() {
  if (cap.gif != nullptr) {
    int ignored;
    EGifCloseFile(cap.gif, &ignored);
  }
  cap.gif = nullptr;
  if (cap.map != nullptr) GifFreeMapObject(cap.map);
  cap.map = nullptr;
  outfile_discard(&cap.file);
  cap.running = false;
  picture_fed(false);
}

// Takes the screen when it changed: the picture waiting is written once it
// has shown for a frame's shortest time, and the new one waits in its place.
// False when the file takes no more.
bool take_changes() {
  if (screen_version() == cap.seen) return true;
  cap.seen = screen_version();
  take(&cap.now);
  if (same_picture(cap.now, cap.waiting)) return true;
  int64_t t = now_cs();
  if (t - cap.waiting_cs >= shortest_cs) {
    if (!show(cap.waiting, t - cap.waiting_cs)) return false;
    cap.waiting_cs = t;
  }
  std::swap(cap.now, cap.waiting);
  return true;
}

}  // namespace

bool picture_capture_start(const char *path, std::string *why) {
  if (cap.running) give_up();
  if (!outfile_whole(&cap.file, path, why)) return false;
  for (picture *p : {&cap.now, &cap.waiting, &cap.shown}) p->index.assign(pixels, 0);
  cap.any_shown = false;
  cap.origin_us = elapsed_us();
  cap.seen = screen_version();
  take(&cap.waiting);
  cap.waiting_cs = 0;
  std::memcpy(cap.first, cap.waiting.colours, sizeof cap.first);
  int error = 0;
  cap.gif = EGifOpen(nullptr, to_file, &error);
  cap.map = GifMakeMapObject(16, cap.first);
  if (cap.gif != nullptr && cap.map != nullptr) {
    EGifSetGifVersion(cap.gif, true);
    // The header goes to the file at once: a file that takes no bytes is
    // refused before the run.
    if (EGifPutScreenDesc(cap.gif, screen_width, screen_height, 8, 0, cap.map) != GIF_ERROR &&
        put_loop() && outfile_flush(&cap.file)) {
      cap.running = true;
      picture_fed(true);
      return true;
    }
    error = cap.gif->Error;
  }
  *why = reason(error);
  give_up();
  return false;
}

bool picture_capture_stop(std::string *why) {
  if (!cap.running) return true;
  // What the last pass drew, which no pace or delay has taken yet; a last
  // picture that the frames show already and that has had no time of its own
  // (a button pressed and let go in the last hundredth) adds no frame.
  bool ok = take_changes();
  int64_t delay = now_cs() - cap.waiting_cs;
  if (ok && (delay > 0 || !cap.any_shown || !same_picture(cap.waiting, cap.shown)))
    ok = show(cap.waiting, delay);
  int error = ok ? 0 : cap.gif->Error;
  if (ok) {
    // The library frees its handle whether or not the close succeeds.
    ok = EGifCloseFile(cap.gif, &error) != GIF_ERROR;
    cap.gif = nullptr;
  }
  if (!ok || cap.file.error != 0) {
    *why = reason(error);
    give_up();
    return false;
  }
  GifFreeMapObject(cap.map);
  cap.map = nullptr;
  cap.running = false;
  picture_fed(false);
  return outfile_close(&cap.file, why);
}

bool picture_capture_running() { return cap.running; }

void capture_picture() {
  if (!cap.running || take_changes()) return;
  std::string path = cap.file.path, why = reason(cap.gif->Error);
  give_up();
  capture_lost("GIF", path, why);
}

std::string picture_capture_path() { return cap.file.path; }

void picture_capture_discard() {
  if (cap.running) give_up();
}

}  // namespace plat::detail
