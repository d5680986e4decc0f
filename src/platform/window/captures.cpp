// The capture keys: what each writes, where, and what it says of it. A file
// that cannot be written is said on stderr; the machine runs on, and the
// program ends with status 1 (capture_failed()): nothing reports success
// after losing what was asked for.
#include "platform/window/captures.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/capture.h"
#include "platform/text.h"
#include "platform/window/picture.h"

namespace plat::detail {

const char window_title[] = "Quaffomat";

namespace {

SDL_Window *titled = nullptr;

void show_in_title() {
  if (titled == nullptr) return;
  bool sound = sound_capture_running(), picture = picture_capture_running();
  // Plain ASCII: on X11 a title that is not is lost in the C locale.
  std::string title = window_title;
  if (sound || picture)
    title += sound && picture ? " - recording sound and picture"
             : sound          ? " - recording sound"
                              : " - recording picture";
  SDL_SetWindowTitle(titled, title.c_str());
}

// One kind of recording: how it starts, stops and runs, and what it is called.
struct recording {
  bool (*start)(const char *path, std::string *why);
  bool (*stop)(std::string *why);
  bool (*running)();
  const char *ext;   // its files' extension
  const char *what;  // "sound": "recording the sound to ..."
  const char *file;  // "sound file": "cannot write the sound file ..."
  std::string name;  // the file it writes to while it runs
};

recording sound_recording{sound_capture_start,
                          sound_capture_stop,
                          sound_capture_running,
                          "wav",
                          "sound",
                          "sound file",
                          {}};
recording picture_recording{picture_capture_start,
                            picture_capture_stop,
                            picture_capture_running,
                            "gif",
                            "picture",
                            "GIF",
                            {}};

void stop(recording *r) {
  std::string why;
  if (r->stop(&why))
    std::fprintf(stderr, "quaffomat: saved the %s as %s\n", r->what, printable(r->name).c_str());
  else
    capture_lost(r->file, r->name, why);
}

void switch_recording(recording *r) {
  if (r->running()) {
    stop(r);
  } else {
    r->name = next_capture_name(r->ext);
    std::string why;
    if (r->start(r->name.c_str(), &why))
      std::fprintf(stderr, "quaffomat: recording the %s to %s\n", r->what,
                   printable(r->name).c_str());
    else
      capture_lost(r->file, r->name, why);
  }
  show_in_title();
}

}  // namespace

void captures_open(SDL_Window *window) {
  captures_end_the_run(false);
  titled = window;
  show_in_title();
}

void save_screen(bool as_shown) {
  std::string name = next_capture_name("png"), why;
  if (!as_shown) {
    if (save_screenshot(name.c_str(), &why))
      std::fprintf(stderr, "quaffomat: saved the screen as %s\n", printable(name).c_str());
    else
      capture_lost("screenshot", name, why);
    return;
  }
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  if (!picture_snapshot(&rgb, &width, &height)) {
    capture_lost("screenshot", name, std::string("the window has no picture: ") + SDL_GetError());
    return;
  }
  if (save_rgb_png(name.c_str(), rgb.data(), width, height, &why))
    std::fprintf(stderr, "quaffomat: saved the window's picture (%dx%d) as %s\n", width, height,
                 printable(name).c_str());
  else
    capture_lost("screenshot", name, why);
}

void switch_sound_recording() { switch_recording(&sound_recording); }

void switch_picture_recording() { switch_recording(&picture_recording); }

void captures_close() {
  for (recording *r : {&sound_recording, &picture_recording})
    if (r->running()) stop(r);
  titled = nullptr;
  captures_end_the_run(true);
}

}  // namespace plat::detail
