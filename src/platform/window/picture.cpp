// The screen shown in the window through SDL's window surface: a present
// scales the rows the drawing changed into the window's pixels and sends
// just those rectangles to the display. On X11 they are sent by a thread of
// their own, so that however long the display takes over them the machine
// goes on meanwhile; the window's pixels are not touched again until they
// have gone.
#include "platform/window/picture.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/backend.h"
#include "platform/window/scale.h"
#include "platform/window/x11.h"

namespace plat::detail {

namespace {

// Every run of changed rows is one rectangle: at most one every other row.
constexpr int max_rects = screen_height / 2 + 1;

// The thread that sends the window's pixels to the display, and what it was
// given to send.
struct sender {
  std::thread thread;
  std::mutex lock;
  std::condition_variable woken;  // something to send, or the end
  std::condition_variable done;   // what was given has gone
  bool busy = false;              // given, not yet sent
  bool stopping = false;
  bool whole = false;    // the whole window, not just the rectangles
  bool sent = true;      // how the last sending went
  bool awaited = false;  // the window waits to hear that it has gone
  uint32_t event = 0;    // pushed then
};

struct picture_state {
  SDL_Window *window = nullptr;
  bool sharp = true;
  scaling plan;
  bool planned = false;
  bool resized = true;   // every pixel of the window again, bars and all
  bool exposed = false;  // the display lost the window's pixels: send them all
  // The window's pixels when the window surface is not 32-bit RGB: drawn here
  // and copied into it.
  SDL_Surface *shadow = nullptr;
  SDL_Rect rects[max_rects];
  int nrects = 0;
  bool apart = false;  // sent by the sender
  sender out;
};

picture_state pic;

void free_shadow() {
  if (pic.shadow != nullptr) SDL_FreeSurface(pic.shadow);
  pic.shadow = nullptr;
}

// Whether a surface holds 8-bit red, green and blue in 32-bit pixels.
bool plain_rgb32(const SDL_Surface *s) {
  const SDL_PixelFormat *f = s->format;
  return f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0;
}

// Sends what is gathered: the rectangles, or the whole window.
bool send(bool whole) {
  bool shown = true;
  if (whole)
    shown = SDL_UpdateWindowSurface(pic.window) == 0;
  else if (pic.nrects > 0)
    shown = SDL_UpdateWindowSurfaceRects(pic.window, pic.rects, pic.nrects) == 0;
  pic.nrects = 0;
  return shown;
}

void send_apart() {
  std::unique_lock<std::mutex> hold(pic.out.lock);
  for (;;) {
    pic.out.woken.wait(hold, [] { return pic.out.busy || pic.out.stopping; });
    if (!pic.out.busy) return;
    bool whole = pic.out.whole;
    hold.unlock();
    bool shown = send(whole);
    hold.lock();
    pic.out.sent = shown;
    pic.out.busy = false;
    pic.out.done.notify_all();
    // The wake-up goes through SDL's second connection to the display,
    // which must not be asked anything once the display has gone.
    if (pic.out.awaited && !x11_display_lost()) {
      pic.out.awaited = false;
      SDL_Event e{};
      e.type = pic.out.event;
      SDL_PushEvent(&e);
    }
  }
}

// Returns once what was given to the sender has gone; false when it could
// not be shown.
bool wait_sent() {
  if (!pic.apart) return true;
  std::unique_lock<std::mutex> hold(pic.out.lock);
  pic.out.done.wait(hold, [] { return !pic.out.busy; });
  bool sent = pic.out.sent;
  pic.out.sent = true;
  return sent;
}

void start_sender() {
  pic.apart = false;
  // X11's own window pixels may be sent from any thread; elsewhere SDL may
  // send them through a renderer that belongs to this one.
  const char *driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || SDL_strcmp(driver, "x11") != 0) return;
  uint32_t event = SDL_RegisterEvents(1);
  if (event == static_cast<uint32_t>(-1)) return;
  pic.out.event = event;
  pic.out.busy = pic.out.stopping = pic.out.awaited = false;
  pic.out.sent = true;
  pic.out.thread = std::thread(send_apart);
  pic.apart = true;
}

void stop_sender() {
  if (!pic.apart) return;
  {
    std::lock_guard<std::mutex> hold(pic.out.lock);
    pic.out.stopping = true;
    pic.out.woken.notify_one();
  }
  // What it was given goes first.
  pic.out.thread.join();
  pic.apart = false;
}

void add_rect(pixel_rect r) {
  if (r.w > 0 && r.h > 0 && pic.nrects < max_rects) pic.rects[pic.nrects++] = {r.x, r.y, r.w, r.h};
}

}  // namespace

bool picture_open(SDL_Window *window, bool sharp) {
  note_changed_rows();
  pic.window = window;
  pic.sharp = sharp;
  pic.planned = false;
  pic.resized = true;
  pic.exposed = false;
  pic.nrects = 0;
  SDL_Surface *surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return false;
  plan_scaling(&pic.plan, surface->w, surface->h, sharp);
  pic.planned = true;
  start_sender();
  return true;
}

void picture_close() {
  stop_sender();
  free_shadow();
  pic.window = nullptr;
}

void picture_resized() { pic.resized = true; }

void picture_exposed() { pic.exposed = true; }

bool picture_pending() {
  screen_changes c = changed_rows();
  return pic.resized || pic.exposed || c.top <= c.bottom;
}

bool picture_sending() {
  if (!pic.apart) return false;
  std::lock_guard<std::mutex> hold(pic.out.lock);
  if (pic.out.busy) pic.out.awaited = true;
  return pic.out.busy;
}

bool picture_show() {
  if (pic.window == nullptr || !wait_sent()) return false;
  SDL_Surface *surface = SDL_GetWindowSurface(pic.window);
  if (surface == nullptr) return false;
  bool whole = pic.resized;
  if (!pic.planned || surface->w != pic.plan.window_width || surface->h != pic.plan.window_height) {
    plan_scaling(&pic.plan, surface->w, surface->h, pic.sharp);
    pic.planned = true;
    whole = true;
  }
  SDL_Surface *target = surface;
  if (!plain_rgb32(surface)) {
    if (pic.shadow == nullptr || pic.shadow->w != surface->w || pic.shadow->h != surface->h) {
      free_shadow();
      pic.shadow =
          SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
      if (pic.shadow == nullptr) return false;
    }
    target = pic.shadow;
  }
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
  const SDL_PixelFormat *f = target->format;
  pixel_layout layout{f->Rshift, f->Gshift, f->Bshift, f->Amask};
  uint32_t *pixels = static_cast<uint32_t *>(target->pixels);
  int pitch = target->pitch / 4;
  uint8_t rgb[16][3];
  for (int i = 0; i < 16; i++) index_rgb(i, rgb[i]);
  const uint8_t *indices = screen_indices();

  screen_changes c = changed_rows();
  if (whole) {
    // The bars either side of the picture, then all of it.
    for (int y = 0; y < target->h; y++) {
      uint32_t *row = pixels + static_cast<int64_t>(y) * pitch;
      bool bar = y < pic.plan.top || y >= pic.plan.top + pic.plan.height;
      for (int x = 0; x < target->w; x++)
        if (bar || x < pic.plan.left || x >= pic.plan.left + pic.plan.width) row[x] = layout.fixed;
    }
    scale_block(pic.plan, indices, rgb, layout, 0, screen_width - 1, 0, screen_height - 1, pixels,
                pitch);
  } else if (c.left == nullptr) {
    add_rect(scale_block(pic.plan, indices, rgb, layout, 0, screen_width - 1, 0, screen_height - 1,
                         pixels, pitch));
  } else {
    // Runs of changed rows, each as one rectangle as wide as its widest row.
    int y = c.top;
    while (y <= c.bottom) {
      if (c.left[y] > c.right[y]) {
        y++;
        continue;
      }
      int first = y, x1 = c.left[y], x2 = c.right[y];
      while (y + 1 <= c.bottom && c.left[y + 1] <= c.right[y + 1]) {
        y++;
        if (c.left[y] < x1) x1 = c.left[y];
        if (c.right[y] > x2) x2 = c.right[y];
      }
      add_rect(scale_block(pic.plan, indices, rgb, layout, x1, x2, first, y, pixels, pitch));
      y++;
    }
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  forget_changed_rows();

  whole = whole || pic.exposed;
  pic.resized = pic.exposed = false;
  if (pic.shadow != nullptr) {
    if (whole) SDL_BlitSurface(pic.shadow, nullptr, surface, nullptr);
    for (int i = 0; i < pic.nrects && !whole; i++) {
      SDL_Rect r = pic.rects[i];
      SDL_BlitSurface(pic.shadow, &r, surface, &r);
    }
  }
  if (!pic.apart) return send(whole);
  std::lock_guard<std::mutex> hold(pic.out.lock);
  pic.out.whole = whole;
  pic.out.busy = true;
  pic.out.woken.notify_one();
  return true;
}

bool picture_snapshot(std::vector<uint8_t> *rgb, int *width, int *height) {
  if (pic.window == nullptr) return false;
  wait_sent();
  SDL_Surface *surface = SDL_GetWindowSurface(pic.window);
  if (surface == nullptr) return false;
  scaling plan;
  plan_scaling(&plan, surface->w, surface->h, pic.sharp);
  // Drawn as a present draws it, the bars black.
  std::vector<uint32_t> pixels(static_cast<size_t>(surface->w) * surface->h, 0);
  const pixel_layout layout{16, 8, 0, 0};
  uint8_t colours[16][3];
  for (int i = 0; i < 16; i++) index_rgb(i, colours[i]);
  scale_block(plan, screen_indices(), colours, layout, 0, screen_width - 1, 0, screen_height - 1,
              pixels.data(), surface->w);
  rgb->resize(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); i++) {
    (*rgb)[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
    (*rgb)[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    (*rgb)[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
  }
  *width = surface->w;
  *height = surface->h;
  return true;
}

void picture_pointer(int x, int y, int16_t *sx, int16_t *sy) {
  int px = x, py = y, ox = 0, oy = 0;
  if (pic.planned) {
    // Window coordinates to pixels, where the desktop scales windows itself.
    int w = 0, h = 0;
    SDL_GetWindowSize(pic.window, &w, &h);
    if (w > 0 && h > 0) {
      px = static_cast<int>(static_cast<int64_t>(x) * pic.plan.window_width / w);
      py = static_cast<int>(static_cast<int64_t>(y) * pic.plan.window_height / h);
    }
    window_to_screen(pic.plan, px, py, &ox, &oy);
  }
  *sx = static_cast<int16_t>(ox);
  *sy = static_cast<int16_t>(oy);
}

}  // namespace plat::detail
