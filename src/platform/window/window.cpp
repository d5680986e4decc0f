// PLATFORM: window — the screen in a desktop window, the mouse, the real clock
// and the speaker on the audio device (audio.cpp).
// LIMITATIONS: needs a display; the loop is paced to 2,500 passes a second in
// bursts of ten passes every 4 ms, so input is read 250 times a second. A click
// made while the machine is busy (inside a delay) is not seen, since the
// machine reads the mouse only between pieces of work; a quick click between
// two passes is.
// DEPENDENCIES: SDL2 (video, events, audio).
#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/backend.h"
#include "platform/window/audio.h"
#include "platform/window/icon.h"

namespace plat::detail {

namespace {

constexpr int burst_passes = 10;
constexpr int64_t burst_us = 1000000LL * burst_passes / passes_per_second;
// Later than this and the schedule starts afresh instead of catching up.
constexpr int64_t behind_us = 3 * burst_us;
// Events are read at least this often during a long delay.
constexpr int64_t pump_us = 20000;
// A delay wakes a little late; up to this much is taken off the next one.
constexpr int64_t max_overslept_us = 1000;
constexpr int queue_size = 32;

struct reading {
  uint16_t buttons;
  int16_t x, y;
};

struct window_state {
  timespec start{};
  SDL_Window *window = nullptr;
  SDL_Renderer *renderer = nullptr;
  SDL_Texture *texture = nullptr;
  bool is_closed = false;
  bool damaged = false;  // the window needs the picture again (exposed, resized)
  uint64_t shown_version = 0;
  bool cursor_wanted = false, cursor_shown = true;
  // pacing
  int passes_left = 0;
  int64_t next_burst_us = 0;
  int64_t last_pump_us = 0;
  int64_t overslept_us = 0;  // how late the last delay woke
  // the clock, read once a burst
  bool local_valid = false;
  int64_t local = 0;
  // the mouse: what the passes have not seen yet, then what is there now
  reading queue[queue_size];
  int head = 0, count = 0;
  reading now{0, 0, 0};
};

window_state win;

int64_t now_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (t.tv_sec - win.start.tv_sec) * 1000000LL + (t.tv_nsec - win.start.tv_nsec) / 1000;
}

void sleep_until(int64_t us) {
  int64_t ns = static_cast<int64_t>(win.start.tv_nsec) + us * 1000;
  timespec t{win.start.tv_sec + static_cast<time_t>(ns / 1000000000),
             static_cast<long>(ns % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

int16_t clamp(int v, int top) { return static_cast<int16_t>(v < 0 ? 0 : v > top ? top : v); }

// The renderer reports mouse events in the logical 640x480 screen already;
// off the picture (the letterbox) they are clamped to its edge.
void note_position(int x, int y) {
  win.now.x = clamp(x, screen_width - 1);
  win.now.y = clamp(y, screen_height - 1);
}

uint16_t button_bit(uint8_t button) {
  if (button == SDL_BUTTON_LEFT) return 1;
  if (button == SDL_BUTTON_RIGHT) return 2;
  return 0;
}

void queue_reading() {
  if (win.count == queue_size) {
    win.queue[(win.head + win.count - 1) % queue_size] = win.now;
    return;
  }
  win.queue[(win.head + win.count) % queue_size] = win.now;
  win.count++;
}

// Reads what the desktop has sent. Between passes each button change is
// queued for the passes to see; while the machine is busy (keep == false)
// only the latest state counts.
void pump(bool keep) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        win.is_closed = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) win.is_closed = true;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          win.damaged = true;
        break;
      case SDL_MOUSEMOTION:
        note_position(e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        uint16_t bit = button_bit(e.button.button);
        if (bit == 0) break;
        note_position(e.button.x, e.button.y);
        if (e.type == SDL_MOUSEBUTTONDOWN)
          win.now.buttons |= bit;
        else
          win.now.buttons &= static_cast<uint16_t>(~bit);
        if (keep) queue_reading();
        break;
      }
      default:
        break;
    }
  }
}

// Shows the picture when it has changed or the window lost it, and the
// cursor as the hide count last left it.
void present() {
  if (win.renderer == nullptr) return;
  if (win.cursor_wanted != win.cursor_shown) {
    SDL_ShowCursor(win.cursor_wanted ? SDL_ENABLE : SDL_DISABLE);
    win.cursor_shown = win.cursor_wanted;
  }
  uint64_t version = screen_version();
  if (version == win.shown_version && !win.damaged) return;
  if (version != win.shown_version) {
    uint32_t lut[16];
    for (int i = 0; i < 16; i++) {
      uint8_t rgb[3];
      index_rgb(i, rgb);
      lut[i] = 0xFF000000u | static_cast<uint32_t>(rgb[0]) << 16 |
               static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
    }
    void *pixels;
    int pitch;
    if (SDL_LockTexture(win.texture, nullptr, &pixels, &pitch) == 0) {
      const uint8_t *src = screen_indices();
      for (int y = 0; y < screen_height; y++) {
        uint32_t *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(pixels) + y * pitch);
        for (int x = 0; x < screen_width; x++) row[x] = lut[*src++];
      }
      SDL_UnlockTexture(win.texture);
    }
    win.shown_version = version;
  }
  win.damaged = false;
  SDL_RenderClear(win.renderer);
  SDL_RenderCopy(win.renderer, win.texture, nullptr, nullptr);
  SDL_RenderPresent(win.renderer);
}

// The largest whole multiple of the screen that fits the usable desktop.
int fitting_scale() {
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) return 1;
  int sx = r.w / screen_width, sy = r.h / screen_height;
  int s = sx < sy ? sx : sy;
  return s < 1 ? 1 : s;
}

void close_screen() {
  if (win.texture != nullptr) SDL_DestroyTexture(win.texture);
  if (win.renderer != nullptr) SDL_DestroyRenderer(win.renderer);
  if (win.window != nullptr) SDL_DestroyWindow(win.window);
  win.texture = nullptr;
  win.renderer = nullptr;
  win.window = nullptr;
}

int fail_window(const char *what) {
  std::fprintf(stderr,
               "quaffomat: cannot open a window (%s: %s); run with --headless for a run "
               "without one\n",
               what, SDL_GetError());
  close_screen();
  SDL_Quit();
  return 2;
}

int start(const config &cfg) {
  win = window_state{};
  clock_gettime(CLOCK_MONOTONIC, &win.start);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  // The platform catches the signals that end a run (signals.cpp).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Only a desktop will do: left to itself SDL would settle for an invisible
  // offscreen screen when it finds none.
  if (SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
    bool x11 = SDL_getenv("DISPLAY") != nullptr, wayland = SDL_getenv("WAYLAND_DISPLAY") != nullptr;
    if (!x11 && !wayland) {
      SDL_SetError("neither DISPLAY nor WAYLAND_DISPLAY is set");
      return fail_window("no display");
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail_window("no display");

  int scale = cfg.scale > 0 ? cfg.scale : fitting_scale();
  uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
  if (cfg.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  win.window = SDL_CreateWindow("Quaffomat", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                screen_width * scale, screen_height * scale, flags);
  if (win.window == nullptr) return fail_window("no window");
  set_window_icon(win.window);
  win.renderer = SDL_CreateRenderer(win.window, -1, 0);
  if (win.renderer == nullptr) return fail_window("no renderer");
  SDL_RenderSetLogicalSize(win.renderer, screen_width, screen_height);
  SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
  win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888,
                                  SDL_TEXTUREACCESS_STREAMING, screen_width, screen_height);
  if (win.texture == nullptr) return fail_window("no texture");
  SDL_SetWindowMinimumSize(win.window, screen_width / 2, screen_height / 2);

  audio_open();
  return 0;
}

void open_screen() {
  if (win.window == nullptr) return;
  SDL_ShowWindow(win.window);
  win.shown_version = screen_version() - 1;
  present();
  win.last_pump_us = win.next_burst_us = now_us();
  win.passes_left = 0;
}

void finish() {
  close_screen();
  audio_close();
  SDL_Quit();
}

bool closed() { return win.is_closed; }

// Returns ms after it was called, less what the last delay overslept, so a
// run of pauses keeps its total; the picture shows at once and the window
// answers meanwhile. Once the window is closed it returns at once.
void delay(unsigned ms) {
  if (win.is_closed || stop_signal() != 0) return;
  int64_t now = now_us();
  int64_t deadline = now + static_cast<int64_t>(ms) * 1000 - win.overslept_us;
  win.overslept_us = 0;
  for (;;) {
    if (now - win.last_pump_us >= pump_us) {
      pump(false);
      win.last_pump_us = now;
      if (win.is_closed || stop_signal() != 0) return;
    }
    present();
    int64_t wake = win.last_pump_us + pump_us;
    if (wake >= deadline) {
      sleep_until(deadline);
      // The next pause gives back what the system overslept this one.
      int64_t late = now_us() - deadline;
      win.overslept_us = late < 0 ? 0 : late > max_overslept_us ? max_overslept_us : late;
      win.local_valid = false;
      return;
    }
    sleep_until(wake);
    now = wake;
  }
}

// Ten passes run back to back, then the next burst waits for its moment on
// an absolute 4 ms schedule; each burst reads the desktop's events and the
// clock once and shows the picture if it changed.
void pace() {
  if (win.is_closed) return;
  if (win.passes_left > 0) {
    win.passes_left--;
    return;
  }
  int64_t now = now_us();
  if (now < win.next_burst_us) {
    sleep_until(win.next_burst_us);
    now = win.next_burst_us;
  } else if (now - win.next_burst_us > behind_us) {
    win.next_burst_us = now;  // long work has run: start afresh, don't race to catch up
  }
  win.next_burst_us += burst_us;
  win.passes_left = burst_passes - 1;
  win.local_valid = false;
  pump(true);
  win.last_pump_us = now;
  present();
}

int64_t elapsed_us() { return now_us(); }

int64_t local_us() {
  if (!win.local_valid) {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    std::tm parts{};
    localtime_r(&t.tv_sec, &parts);
    win.local = (static_cast<int64_t>(t.tv_sec) + parts.tm_gmtoff) * 1000000 + t.tv_nsec / 1000;
    win.local_valid = true;
  }
  return win.local;
}

void speaker(unsigned hz) { audio_speaker(now_us(), hz); }

int16_t mouse_reset() { return -1; }

// Each pass sees the oldest button change not yet seen, then the present.
void mouse_state(uint16_t *buttons, int16_t *x, int16_t *y) {
  reading r = win.now;
  if (win.count > 0) {
    r = win.queue[win.head];
    win.head = (win.head + 1) % queue_size;
    win.count--;
  }
  *buttons = r.buttons;
  *x = r.x;
  *y = r.y;
}

void cursor(bool visible) { win.cursor_wanted = visible; }

}  // namespace

int64_t window_now_us() { return now_us(); }

const backend window_backend = {
    .name = "window",
    .start = start,
    .open_screen = open_screen,
    .close_screen = close_screen,
    .finish = finish,
    .closed = closed,
    .delay = delay,
    .pace = pace,
    .elapsed_us = elapsed_us,
    .local_us = local_us,
    .speaker = speaker,
    .mouse_reset = mouse_reset,
    .mouse_state = mouse_state,
    .cursor = cursor,
};

}  // namespace plat::detail
