// PLATFORM: window — the screen in a desktop window (picture.cpp), the mouse
// and the keys (keyboard.cpp), the real clock and the speaker on the audio
// device (audio.cpp); the capture keys (captures.cpp) and the full screen.
// LIMITATIONS: needs a display. The loop keeps to 2,500 passes a second, run
// in bursts: while no button is held and no click waits to be seen, the
// window sleeps until the desktop sends something, the clock reaches its next
// second or the machine's next pass that can act by itself comes due, then
// runs the passes owed back to back, so every count stays exact. A click made
// while the machine is busy (inside a delay) is not seen, since the machine
// reads the mouse only between pieces of work; a quick click between two
// passes is.
// A button's key is a click at the centre of its button: while the key is
// held the machine sees the left button down there, and the key's release
// lets it go there; then the pointer is where it is, as it is. Keys and the
// mouse take turns: a key does nothing while the left mouse button is down
// or another key holds a button, and while a key holds one, what the mouse
// does reaches the machine only once the key is let go. A key pressed and
// released while the machine is busy is not seen; one let go while it is
// busy, after a pass saw it held, still lets its button go on the button, as
// the mouse would. Key repeat does nothing.
// DEPENDENCIES: SDL2 (video, events, audio); Xlib on X11 (x11.cpp).
#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <thread>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/mousequeue.h"
#include "platform/window/audio.h"
#include "platform/window/captures.h"
#include "platform/window/icon.h"
#include "platform/window/keyboard.h"
#include "platform/window/picture.h"
#include "platform/window/x11.h"

namespace plat::detail {

namespace {

// While a button is held or a count may run out at any pass, the passes run
// ten at a time, every 4 ms.
constexpr int burst_passes = 10;
// A pass that worked this long (drawing, pausing) starts the schedule afresh
// instead of racing to catch up with it.
constexpr int64_t behind_us = 3 * burst_passes * pass_us;
// The picture is shown at most this often; what is drawn meanwhile waits.
constexpr int64_t frame_us = 8000;
// A delay begun this soon after the last one returned follows on from its
// deadline, so that a run of pauses keeps its total...
constexpr int64_t follow_us = 2000;
// ...unless it has fallen this far behind: then it starts from now.
constexpr int64_t catch_up_us = 50000;
// Events are read at least this often while the machine is busy.
constexpr int64_t pump_us = 20000;

struct window_state {
  timespec start{};
  SDL_Window *window = nullptr;
  bool is_closed = false;
  bool cursor_wanted = false, cursor_shown = true;
  int64_t shown_us = -frame_us;  // when the picture was last shown
  // The stop watcher: wakes the event wait when a signal asks the run to end.
  uint32_t wake_event = 0;
  int watch_pipe[2] = {-1, -1};
  std::thread watcher;
  // The passes' schedule: pass n is due at origin_us + n * pass_us.
  int64_t origin_us = 0;
  int64_t pass = 0;         // the next pass to run
  int64_t acts_at = 0;      // the first pass that may act by itself
  int64_t returned_us = 0;  // when pace() last let a pass run
  int64_t moment_us = 0;    // the moment the machine is at: the pass's due time
  // The delays: the last deadline, and when that delay returned.
  int64_t deadline_us = 0, delay_end_us = -catch_up_us;
  // The clock: local time less the steady clock, read once a wake.
  bool local_valid = false;
  int64_t local_less_steady = 0;
  int64_t pumped_us = 0;  // when the desktop's events were last read
  // The mouse and the key that holds a button down (in microseconds), and
  // that key.
  mouse_queue<int64_t> mouse;
  SDL_Scancode held_key = SDL_SCANCODE_UNKNOWN;
  const button_spot *spots = nullptr;
  int nspots = 0;
  const int16_t *sound_switch = nullptr;
  // The full screen: asked for at the start, and, where the window covers
  // the screen by itself, the place and size it had before.
  bool open_full = false;
  bool covering = false;
  SDL_Rect windowed{};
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

int64_t local_less_steady() {
  if (!win.local_valid) {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    int64_t steady = now_us();
    std::tm parts{};
    localtime_r(&t.tv_sec, &parts);
    int64_t local = (static_cast<int64_t>(t.tv_sec) + parts.tm_gmtoff) * 1000000 + t.tv_nsec / 1000;
    win.local_less_steady = local - steady;
    win.local_valid = true;
  }
  return win.local_less_steady;
}

// The next moment after `us` at which the clock shows a new second.
int64_t next_second(int64_t us) {
  int64_t local = local_less_steady() + us;
  int64_t into = local % 1000000;
  if (into < 0) into += 1000000;
  return us + 1000000 - into;
}

bool gone() {
  if (!win.is_closed && x11_window_gone()) win.is_closed = true;
  return win.is_closed;
}

uint16_t button_bit(uint8_t button) {
  if (button == SDL_BUTTON_LEFT) return 1;
  if (button == SDL_BUTTON_RIGHT) return 2;
  return 0;
}

void hold_key(const SDL_Keysym &pressed, key k, bool keep) {
  int spot = key_spot(k, win.spots, win.nspots, win.sound_switch);
  if (spot >= 0 && mouse_hold(&win.mouse, spot, win.spots[spot], now_us(), keep))
    win.held_key = pressed.scancode;
}

void release_key(bool keep) { mouse_release(&win.mouse, now_us(), keep); }

// A window manager puts the window over the whole screen when SDL asks; with
// none (X11 alone, as on a kiosk) the window covers the screen by itself, and
// goes back to where it was.
void set_fullscreen(bool full) {
  SDL_Rect screen;
  if (win.covering) {
    SDL_SetWindowSize(win.window, win.windowed.w, win.windowed.h);
    SDL_SetWindowPosition(win.window, win.windowed.x, win.windowed.y);
    win.covering = false;
  } else if (full && x11_unmanaged() &&
             SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(win.window), &screen) == 0) {
    SDL_GetWindowPosition(win.window, &win.windowed.x, &win.windowed.y);
    SDL_GetWindowSize(win.window, &win.windowed.w, &win.windowed.h);
    SDL_SetWindowPosition(win.window, screen.x, screen.y);
    SDL_SetWindowSize(win.window, screen.w, screen.h);
    SDL_RaiseWindow(win.window);
    win.covering = true;
  } else {
    SDL_SetWindowFullscreen(win.window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  picture_resized();
}

void switch_fullscreen() {
  set_fullscreen(!win.covering && (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN) == 0);
}

void run_command(window_command c) {
  switch (c) {
    case window_command::screenshot:
      save_screen(false);
      break;
    case window_command::window_screenshot:
      save_screen(true);
      break;
    case window_command::sound_recording:
      switch_sound_recording();
      break;
    case window_command::picture_recording:
      switch_picture_recording();
      break;
    case window_command::fullscreen:
      switch_fullscreen();
      break;
  }
}

void key_down(const SDL_KeyboardEvent &e, bool keep) {
  if (e.repeat != 0) return;
  window_key w = window_key_of(e.keysym);
  if (w.use == key_use::command) run_command(w.command);
  if (w.use == key_use::button) hold_key(e.keysym, w.k, keep);
}

// One thing the desktop sent. Between passes each button change is queued
// for the passes to see; while the machine is busy (keep == false) only the
// latest state counts.
void take(const SDL_Event &e, bool keep) {
  switch (e.type) {
    case SDL_QUIT:
      win.is_closed = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) win.is_closed = true;
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) picture_exposed();
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) picture_resized();
      // A window destroyed by another client is first hidden.
      if (e.window.event == SDL_WINDOWEVENT_HIDDEN) x11_check_window();
      // A key held as the window loses the keyboard will never be let go of here.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_key(keep);
      break;
    case SDL_MOUSEMOTION:
      picture_pointer(e.motion.x, e.motion.y, &win.mouse.pointer.x, &win.mouse.pointer.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      uint16_t bit = button_bit(e.button.button);
      if (bit == 0) break;
      picture_pointer(e.button.x, e.button.y, &win.mouse.pointer.x, &win.mouse.pointer.y);
      mouse_button(&win.mouse, bit, e.type == SDL_MOUSEBUTTONDOWN, now_us(), keep);
      break;
    }
    case SDL_KEYDOWN:
      key_down(e.key, keep);
      break;
    case SDL_KEYUP:
      if (win.mouse.held >= 0 && e.key.keysym.scancode == win.held_key) release_key(keep);
      break;
    default:
      break;  // the stop watcher's wake-up among them: stop_signal() says it
  }
}

void pump(bool keep) {
  SDL_Event e;
  while (!x11_display_lost() && SDL_PollEvent(&e)) take(e, keep);
  win.pumped_us = now_us();
}

// Sleeps until `until` or until the desktop sends something, and reads
// what it sent.
void wait_until(int64_t until, bool keep) {
  int64_t left = until - now_us();
  if (left >= 1000 && !x11_display_lost()) {
    // A picture still being sent waits for the display's answer, and reads
    // the desktop's events that come with it where this wait does not see
    // them: the sender wakes it once it is done.
    picture_sending();
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min<int64_t>(left / 1000, 1000000)))) {
      take(e, keep);
      pump(keep);
      win.local_valid = false;
      return;
    }
    win.pumped_us = now_us();
  }
  if (until > now_us()) sleep_until(until);
  win.local_valid = false;
}

// Shows the picture and the cursor if they changed and the last showing was
// long enough ago; otherwise returns when it may be shown (0: nothing to
// show, or not before the last picture has gone, whose event wakes the wait).
int64_t show(int64_t now) {
  if (gone()) return 0;
  if (win.cursor_wanted != win.cursor_shown) {
    SDL_ShowCursor(win.cursor_wanted ? SDL_ENABLE : SDL_DISABLE);
    win.cursor_shown = win.cursor_wanted;
  }
  if (!picture_pending()) return 0;
  if (now - win.shown_us < frame_us) return win.shown_us + frame_us;
  if (picture_sending()) return 0;
  if (!picture_show()) gone();
  win.shown_us = now_us();
  return 0;
}

// The largest whole multiple of the screen that fits the usable desktop.
int fitting_scale() {
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) return 1;
  int sx = r.w / screen_width, sy = r.h / screen_height;
  int s = sx < sy ? sx : sy;
  return s < 1 ? 1 : s;
}

void watch_stop() {
  pollfd fds[2] = {{stop_fd(), POLLIN, 0}, {win.watch_pipe[0], POLLIN, 0}};
  while (poll(fds, 2, -1) < 0 && errno == EINTR) {
  }
  if ((fds[0].revents & POLLIN) != 0 && !x11_display_lost()) {
    SDL_Event e{};
    e.type = win.wake_event;
    SDL_PushEvent(&e);
  }
}

void start_watcher() {
  if (stop_fd() < 0 || pipe(win.watch_pipe) != 0) return;
  win.watcher = std::thread(watch_stop);
}

void stop_watcher() {
  if (!win.watcher.joinable()) return;
  char byte = 1;
  (void)!write(win.watch_pipe[1], &byte, 1);
  win.watcher.join();
  close(win.watch_pipe[0]);
  close(win.watch_pipe[1]);
  win.watch_pipe[0] = win.watch_pipe[1] = -1;
}

void close_screen() {
  picture_close();
  // A window that another client destroyed, or on a lost display, is left
  // as it is: asking the display to destroy it again would fail.
  if (win.window != nullptr && !x11_window_gone()) SDL_DestroyWindow(win.window);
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
  // No file of the run is another.
  if (!files_apart(files_of_the_options(cfg))) return 2;
  win.spots = cfg.spots;
  win.nspots = cfg.nspots;
  win.sound_switch = cfg.sound_switch;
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
  x11_catch_errors();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail_window("no display");
  // On X11 the window's pixels go to the server as they are (shared memory
  // where it can), only the rectangles that changed; elsewhere SDL picks.
  const char *driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && SDL_strcmp(driver, "x11") == 0)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  int fits = fitting_scale();
  int scale = cfg.scale > 0 ? cfg.scale : fits;
  if (scale > fits) {
    if (!cfg.fullscreen)
      std::fprintf(stderr,
                   "quaffomat: a window at --scale %d (%dx%d) does not fit the desktop; it opens "
                   "at --scale %d (%dx%d)\n",
                   scale, screen_width * scale, screen_height * scale, fits, screen_width * fits,
                   screen_height * fits);
    scale = fits;
  }
  win.window = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                screen_width * scale, screen_height * scale,
                                SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (win.window == nullptr) return fail_window("no window");
  set_window_icon(win.window);
  SDL_SetWindowMinimumSize(win.window, screen_width / 2, screen_height / 2);
  x11_watch(win.window);
  // A window manager is asked now, so that the window shows full at once;
  // with none the window covers the screen once it shows.
  win.open_full = cfg.fullscreen && x11_unmanaged();
  if (cfg.fullscreen && !win.open_full)
    SDL_SetWindowFullscreen(win.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (!picture_open(win.window, cfg.sharp)) return fail_window("no pixels for the window");
  captures_open(win.window);
  // Keys work buttons; no text is typed.
  SDL_StopTextInput();

  win.wake_event = SDL_RegisterEvents(1);
  if (win.wake_event == static_cast<uint32_t>(-1)) win.wake_event = SDL_USEREVENT;
  start_watcher();
  audio_open();
  return 0;
}

void open_screen() {
  if (win.window == nullptr) return;
  SDL_ShowWindow(win.window);
  if (win.open_full) set_fullscreen(true);
  picture_resized();
  show(now_us());
  win.returned_us = win.origin_us = now_us();
  win.pass = 0;
}

void finish() {
  captures_close();
  stop_watcher();
  close_screen();
  audio_close();
  // A window that is gone, or a lost display, is not let go of: SDL could
  // only fail while trying.
  if (x11_window_gone())
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  else
    SDL_Quit();
}

bool closed() { return gone(); }

// Returns ms after it was called, or after the last delay's deadline when it
// follows straight on from it, so a run of pauses keeps its total; the
// picture shows meanwhile and the window answers. Once the window is closed
// it returns at once.
void delay(unsigned ms) {
  if (gone() || stop_signal() != 0) return;
  int64_t now = now_us();
  int64_t base = now;
  if (now - win.delay_end_us <= follow_us && now - win.deadline_us <= catch_up_us)
    base = win.deadline_us;
  int64_t deadline = base + static_cast<int64_t>(ms) * 1000;
  // Even a run of pauses that is behind and waits for nothing answers the desktop.
  if (now - win.pumped_us >= pump_us) pump(false);
  for (;;) {
    int64_t wake = deadline;
    int64_t show_at = show(now);
    if (show_at != 0 && show_at < wake) wake = show_at;
    if (now >= deadline || gone() || stop_signal() != 0) break;
    wait_until(wake, false);
    now = now_us();
  }
  win.deadline_us = deadline;
  win.delay_end_us = win.moment_us = now_us();
}

// The passes run on an absolute schedule of one every 400 us. When the next
// one is not due yet, the picture is shown and the window waits: briefly
// while a button is held, a click waits to be seen or a count may run out,
// else until the desktop sends something, the clock's next second or the
// first pass that may act by itself.
void pace() {
  if (gone() || stop_signal() != 0) return;
  win.acts_at = win.pass + take_idle_hint();
  int64_t now = now_us();
  if (now - win.returned_us > behind_us) win.origin_us = now - win.pass * pass_us;
  // Passes that cannot keep up still hear the desktop.
  if (now - win.pumped_us >= burst_passes * pass_us) pump(true);
  for (;;) {
    int64_t due = win.origin_us + win.pass * pass_us;
    if (now >= due) {
      win.pass++;
      win.moment_us = due;
      win.returned_us = now;
      return;
    }
    int64_t wake;
    if (win.mouse.count > 0) {
      wake = due;  // the pass that sees the click
    } else {
      wake = due + (burst_passes - 1) * pass_us;
      if (mouse_now(win.mouse).buttons == 0) {
        int64_t acts = win.origin_us + win.acts_at * pass_us;
        wake = std::max(wake, std::min(acts, next_second(now)));
      }
    }
    int64_t show_at = show(now);
    if (show_at != 0 && show_at < wake) wake = show_at;
    wait_until(wake, true);
    if (gone() || stop_signal() != 0) return;
    now = now_us();
  }
}

int64_t elapsed_us() { return now_us(); }

int64_t local_us() { return local_less_steady() + win.moment_us; }

void speaker(unsigned hz) { audio_speaker(now_us(), hz); }

int16_t mouse_reset() { return -1; }

// Each pass sees the mouse as it was at the pass's due time.
void mouse_state(uint16_t *buttons, int16_t *x, int16_t *y) {
  mouse_reading<int64_t> r = mouse_next(&win.mouse, win.moment_us);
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
