// PLATFORM: browser — the machine in a web page: the screen on the page's
// canvas, the mouse, touch, pen and keys, the page's clock, the speaker
// through WebAudio, the trace on the console, the display's messages in a
// live region and every button in a map of focusable controls.
// LIMITATIONS: the machine runs on the page's own thread and gives way to it
// in every delay and at least every 8 ms of the loop. The loop keeps to 2,500
// passes a second on an absolute schedule, as the window does: while a button
// is held or a click waits to be seen it runs them twenty at a time every
// 8 ms; otherwise the page sleeps until a press, a release or a key comes, the
// clock reaches its next second or the machine's next pass that can act by
// itself comes due, then runs the passes owed back to back, so every count
// stays exact. A browser's timers wake 4 ms apart at the finest and far less
// often in a hidden tab, where the machine runs late with them. A click made
// while the machine is busy (inside a delay) is not seen; a key is a click at
// its button's centre and keeps the window's rules (a key let go while the
// machine is busy, after a pass saw it held, still lets its button go on the
// button). Sound starts with the first press or key, since a browser allows
// none before. No files and no signals: the trace goes to the console and
// window.quaffomatTrace when the address asks for it (?trace).
// DEPENDENCIES: Emscripten (html5.h, EM_JS and EM_ASYNC_JS, -sASYNCIFY for the
// sleeps) and page.js, the page's half, put before the program as its --pre-js.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/backend.h"
#include "platform/keys.h"
#include "platform/mousequeue.h"
#include "platform/text.h"

// What the backend asks of the page (page.js).
EM_JS(int, page_open, (), { return quaffomatPage.open(); });
EM_JS(void, page_put, (const void *rgba, int x, int y, int width, int height),
      { quaffomatPage.put(rgba, x, y, width, height); });
EM_JS(void, page_cursor, (int visible), { quaffomatPage.cursor(visible); });
EM_JS(int, page_point, (double clientx, double clienty),
      { return quaffomatPage.point(clientx, clienty); });
EM_JS(double, page_local_ms, (), { return quaffomatPage.localms(); });
EM_JS(void, page_tone, (int hz, double ms), { quaffomatPage.tone(hz, ms); });
EM_JS(void, page_trace, (const char *line), { quaffomatPage.trace(UTF8ToString(line)); });
EM_JS(void, page_say, (const char *text), { quaffomatPage.say(UTF8ToString(text)); });
EM_JS(void, page_add_control,
      (int spot, const char *label, int x1, int y1, int x2, int y2, const char *keys),
      { quaffomatPage.addcontrol(spot, UTF8ToString(label), x1, y1, x2, y2, UTF8ToString(keys)); });
EM_JS(void, page_add_key, (const char *name, const char *label, const char *other),
      { quaffomatPage.addkey(UTF8ToString(name), UTF8ToString(label), UTF8ToString(other)); });
EM_JS(void, page_show_controls, (), { quaffomatPage.showcontrols(); });
EM_JS(int, page_control_focused, (), { return quaffomatPage.controlfocused() ? 1 : 0; });
EM_JS(void, page_close_screen, (), { quaffomatPage.closescreen(); });
EM_JS(void, page_switched_off, (), { quaffomatPage.switchedoff(); });
// The machine's stack is put away (ASYNCIFY) while the page has its turn for
// ms milliseconds; with wakeable, page_wake() ends the turn early.
EM_ASYNC_JS(void, page_sleep, (double ms, int wakeable),
            { await quaffomatPage.sleep(ms, wakeable != 0); });
EM_JS(void, page_wake, (), { quaffomatPage.endsleep(); });

namespace plat::detail {

namespace {

constexpr double pass_ms = 1000.0 / passes_per_second;
// While a button is held or a count may run out at any pass, the passes run
// twenty at a time, every 8 ms.
constexpr int burst_passes = 20;
// The page gets its turn at least this often, however busy the machine is.
constexpr double turn_ms = 8;
// A pass that worked this long (drawing, pausing) starts the schedule afresh
// instead of racing to catch up with it.
constexpr double behind_ms = 3 * burst_passes * pass_ms;
// A delay that follows another within this long keeps the first one's
// deadline as its start, so a run of pauses keeps its total.
constexpr double carry_ms = 20;

// The page's key names (KeyboardEvent.key) for the machine's keys.
struct page_key {
  key k;
  const char *name;
  bool ctrl;             // only with Ctrl held
  const char *shortcut;  // as aria-keyshortcuts names it
};
const page_key page_keys[] = {
    {key::digit0, "0", false, "0"},
    {key::digit1, "1", false, "1"},
    {key::digit2, "2", false, "2"},
    {key::digit3, "3", false, "3"},
    {key::digit4, "4", false, "4"},
    {key::digit5, "5", false, "5"},
    {key::digit6, "6", false, "6"},
    {key::digit7, "7", false, "7"},
    {key::digit8, "8", false, "8"},
    {key::digit9, "9", false, "9"},
    {key::enter, "Enter", false, "Enter"},
    {key::escape, "Escape", false, "Escape"},
    {key::backspace, "Backspace", false, "Backspace"},
    {key::f1, "F1", false, "F1"},
    {key::f2, "F2", false, "F2"},
    {key::f3, "F3", false, "F3"},
    {key::f4, "F4", false, "F4"},
    {key::f5, "F5", false, "F5"},
    {key::up, "ArrowUp", false, "ArrowUp"},
    {key::down, "ArrowDown", false, "ArrowDown"},
    {key::c, "c", false, "C"},
    {key::s, "s", false, "S"},
    {key::ctrl_q, "q", true, "Control+Q"},
};

struct browser_state {
  double start_ms = 0;
  bool tracing = false;
  bool screen_open = false;
  // The passes' schedule: pass n is due at origin_ms + n * pass_ms.
  double origin_ms = 0;
  int64_t pass = 0;             // the next pass to run
  int64_t acts_at = 0;          // the first pass that may act by itself
  double returned_ms = 0;       // when pace() last let a pass run
  double moment_ms = 0;         // the moment the machine is at: the pass's due time
  double last_turn_ms = 0;      // when the page last had its turn
  bool between_passes = false;  // the loop, not a delay, is giving way
  bool chained = false;         // the last thing to wait was a delay...
  double chain_end_ms = 0;      // ...with this deadline
  // The clock: local time less the page's steady clock, read once a turn.
  bool local_valid = false;
  double local_less_steady = 0;
  // The mouse, a finger or a pen, and the key that holds a button down (in
  // milliseconds), and that key.
  mouse_queue<double> mouse;
  char held_code[EM_HTML5_SHORT_STRING_LEN_BYTES] = "";
  const button_spot *spots = nullptr;
  int nspots = 0;
  const int16_t *sound_switch = nullptr;
  // The message on its way to the display, for the live region once it is
  // whole; at_once: its effect shows it at once, without frames.
  char pending[200] = "";
  bool has_pending = false, at_once = false;
};

browser_state page;
uint32_t rgba[screen_width * screen_height];

double now_ms() { return emscripten_get_now() - page.start_ms; }

// Puts what was drawn since the last put on the canvas: the changed spans of
// each row, all of it after a palette change. False when nothing was drawn.
bool present() {
  if (!page.screen_open) return false;
  screen_changes c = changed_rows();
  if (c.top > c.bottom) return false;
  uint32_t lut[16];
  for (int i = 0; i < 16; i++) {
    uint8_t c[3];
    index_rgb(i, c);
    lut[i] =
        0xFF000000u | static_cast<uint32_t>(c[2]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[0];
  }
  const uint8_t *src = screen_indices();
  int left = screen_width, right = -1;
  for (int y = c.top; y <= c.bottom; y++) {
    int x1 = c.left != nullptr ? c.left[y] : 0;
    int x2 = c.left != nullptr ? c.right[y] : screen_width - 1;
    for (int i = y * screen_width + x1; i <= y * screen_width + x2; i++) rgba[i] = lut[src[i]];
    if (x1 <= x2) {
      left = std::min(left, x1);
      right = std::max(right, x2);
    }
  }
  if (left <= right) page_put(rgba, left, c.top, right - left + 1, c.bottom - c.top + 1);
  forget_changed_rows();
  return true;
}

// The page has its turn for ms milliseconds (rounded to whole ones): it shows
// the picture, runs its timers and delivers its input. A wakeable turn ends
// as soon as a press, a release or a key comes for the passes to see.
void give_way(double ms, bool wakeable) {
  present();
  page_sleep(ms <= 0 ? 0 : std::round(ms), wakeable ? 1 : 0);
  page.last_turn_ms = now_ms();
  page.local_valid = false;
}

// Waits from now until deadline (on the clock of now_ms()), or does not wait
// when it is less than a millisecond away unless the page is owed its turn.
void wait_until(double now, double deadline) {
  if (deadline - now >= 1)
    give_way(deadline - now, false);
  else if (now - page.last_turn_ms >= turn_ms)
    give_way(0, false);
}

double local_less_steady() {
  if (!page.local_valid) {
    page.local_less_steady = page_local_ms() - now_ms();
    page.local_valid = true;
  }
  return page.local_less_steady;
}

// The next moment after ms at which the clock shows a new second.
double next_second(double ms) {
  double local = local_less_steady() + ms;
  return ms + 1000 - (local - std::floor(local / 1000) * 1000);
}

// The live region hears the message on the display: it is whole by now.
void publish() {
  if (!page.has_pending) return;
  page.has_pending = false;
  page_say(page.pending);
}

void pointer_at(int x, int y) {
  page.mouse.pointer.x = static_cast<int16_t>(x);
  page.mouse.pointer.y = static_cast<int16_t>(y);
}

// The left or right button of the mouse or a finger went down or up. A
// change queued for the passes wakes a loop asleep between passes.
void pointer_button(uint16_t bit, bool down) {
  if (mouse_button(&page.mouse, bit, down, now_ms(), page.between_passes)) page_wake();
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent *e, void *) {
  int p = page_point(static_cast<double>(e->clientX), static_cast<double>(e->clientY));
  pointer_at(p >> 16, p & 0xFFFF);
  uint16_t bit = e->button == 0 ? 1 : e->button == 2 ? 2 : 0;
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE || bit == 0) return EM_FALSE;
  pointer_button(bit, type == EMSCRIPTEN_EVENT_MOUSEDOWN);
  // A press on the canvas selects nothing and drags nothing.
  return type == EMSCRIPTEN_EVENT_MOUSEDOWN;
}

const page_key *page_key_of(const EmscriptenKeyboardEvent *e) {
  if (e->altKey || e->metaKey) return nullptr;
  for (const page_key &p : page_keys) {
    if (p.ctrl != static_cast<bool>(e->ctrlKey)) continue;
    bool letter = p.name[1] == '\0' && std::isalpha(static_cast<unsigned char>(p.name[0]));
    bool same = letter ? e->key[1] == '\0' &&
                             std::tolower(static_cast<unsigned char>(e->key[0])) == p.name[0]
                       : std::strcmp(e->key, p.name) == 0;
    if (same) return &p;
  }
  return nullptr;
}

// The key (code) holds the button at spot down.
void hold_key(int spot, const char *code, bool keep) {
  if (!mouse_hold(&page.mouse, spot, page.spots[spot], now_ms(), keep)) return;
  std::snprintf(page.held_code, sizeof page.held_code, "%s", code);
  if (keep) page_wake();
}

void release_key(bool keep) {
  if (page.mouse.held < 0) return;
  if (mouse_release(&page.mouse, now_ms(), keep)) page_wake();
  page.held_code[0] = '\0';
}

// A key holds its button down while it is held, as the mouse would at the
// button's centre; repeats do nothing, one key works at a time, and none
// while the mouse's button is down.
EM_BOOL on_key(int type, const EmscriptenKeyboardEvent *e, void *) {
  if (type == EMSCRIPTEN_EVENT_KEYUP) {
    if (page.mouse.held < 0 || std::strcmp(e->code, page.held_code) != 0) return EM_FALSE;
    release_key(page.between_passes);
    return EM_TRUE;
  }
  const page_key *p = page_key_of(e);
  if (p == nullptr) return EM_FALSE;
  // Enter on a focused control of the page is that control's.
  if (p->k == key::enter && page_control_focused()) return EM_FALSE;
  if (e->repeat) return EM_TRUE;
  int spot = key_spot(p->k, page.spots, page.nspots, page.sound_switch);
  if (spot >= 0) hold_key(spot, e->code, page.between_passes);
  return EM_TRUE;
}

// A key held when the page loses the keyboard will never be let go of there.
EM_BOOL on_blur(int, const EmscriptenFocusEvent *, void *) {
  release_key(page.between_passes);
  return EM_FALSE;
}

// Tells the page the machine's buttons: one control of the map for each,
// with the keys that work it, and the keys for the help line.
void show_controls() {
  for (int i = 0; i < page.nspots; i++) {
    const button_spot &s = page.spots[i];
    char keys[64] = "";
    for (int b = 0; b < key_binding_count; b++) {
      const key_binding &kb = key_bindings[b];
      bool works = std::strcmp(kb.label, s.label) == 0 ||
                   (kb.other != nullptr && std::strcmp(kb.other, s.label) == 0);
      if (!works) continue;
      for (const page_key &p : page_keys)
        if (p.k == kb.k)
          std::snprintf(keys + std::strlen(keys), sizeof keys - std::strlen(keys), "%s%s",
                        keys[0] != '\0' ? " " : "", p.shortcut);
    }
    char label[64];
    cp437_to_utf8(s.label, label, sizeof label);
    page_add_control(i, label, s.x1, s.y1, s.x2, s.y2, keys);
  }
  for (int b = 0; b < key_binding_count; b++) {
    const key_binding &kb = key_bindings[b];
    char label[64], other[64];
    cp437_to_utf8(kb.label, label, sizeof label);
    cp437_to_utf8(kb.other != nullptr ? kb.other : "", other, sizeof other);
    page_add_key(kb.name, label, other);
  }
  page_show_controls();
}

int start(const config &cfg) {
  page = browser_state{};
  page.start_ms = emscripten_get_now();
  int opened = page_open();
  if (opened < 0) {
    std::fprintf(stderr, "quaffomat: the page has no canvas with the id screen\n");
    return 2;
  }
  page.tracing = opened == 1;
  page.spots = cfg.spots;
  page.nspots = cfg.nspots;
  page.sound_switch = cfg.sound_switch;
  // The mouse driver's cursor starts hidden.
  page_cursor(0);
  show_controls();
  emscripten_set_mousedown_callback("#screen", nullptr, EM_FALSE, on_mouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_mouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_mouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_key);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_key);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_blur);
  return 0;
}

void open_screen() {
  page.screen_open = true;
  note_changed_rows();
  page.origin_ms = page.returned_ms = page.last_turn_ms = now_ms();
  page.pass = 0;
}

void close_screen() {
  present();
  publish();
  page.screen_open = false;
  page_close_screen();
}

void finish() {
  publish();
  emscripten_html5_remove_all_event_listeners();
  page_switched_off();
}

bool closed() { return false; }

// Returns ms after it was called, or after the deadline of the delay just
// before it when that one ended a moment ago: however late or early the
// browser wakes, a run of pauses keeps its total. The frame drawn before it
// goes on the canvas; a message is whole at the first pause after a message
// shown at once, or after an effect's frames: at a pause with nothing drawn
// since the last one.
void delay(unsigned ms) {
  double now = now_ms();
  double begin = page.chained && now - page.chain_end_ms <= carry_ms ? page.chain_end_ms : now;
  double deadline = begin + ms;
  page.chained = true;
  page.chain_end_ms = deadline;
  bool drew = present();
  if (page.at_once || !drew) publish();
  wait_until(now_ms(), deadline);
  page.moment_ms = now_ms();
}

// The passes run on an absolute schedule of one every 0.4 ms. When the next
// one is not due yet (within the millisecond the page's timers cannot
// split), the page has its turn: briefly while a button is held or a click
// waits to be seen, else until a press, a release or a key comes, the
// clock's next second or the first pass that may act by itself. Passes
// owed run back to back, giving the page its turn every 8 ms.
void pace() {
  // The loop runs again: the message on the display is whole.
  publish();
  page.chained = false;
  page.acts_at = page.pass + take_idle_hint();
  double now = now_ms();
  if (now - page.returned_ms > behind_ms) page.origin_ms = now - page.pass * pass_ms;
  for (;;) {
    double due = page.origin_ms + page.pass * pass_ms;
    double wake;
    if (due - now < 1) {
      if (now - page.last_turn_ms < turn_ms) {
        page.pass++;
        page.moment_ms = due;
        page.returned_ms = now;
        return;
      }
      wake = now;  // the page's turn, and then the pass
    } else if (page.mouse.count > 0) {
      wake = due;  // the pass that sees the click
    } else {
      wake = due + (burst_passes - 1) * pass_ms;
      if (mouse_now(page.mouse).buttons == 0) {
        double acts = page.origin_ms + page.acts_at * pass_ms;
        wake = std::max(wake, std::min(acts, next_second(now)));
      }
    }
    page.between_passes = true;
    give_way(wake - now, wake > now);
    page.between_passes = false;
    now = now_ms();
    // A browser that gave the machine back far later than asked (a hidden
    // tab) has stalled it: the schedule moves on by the stall.
    if (now - wake > behind_ms) page.origin_ms += now - wake;
  }
}

int64_t elapsed_us() { return std::llround(now_ms() * 1000); }

int64_t local_us() { return std::llround((local_less_steady() + page.moment_ms) * 1000); }

void speaker(unsigned hz) { page_tone(static_cast<int>(hz), now_ms()); }

int16_t mouse_reset() { return -1; }

// Each pass sees the mouse as it was at the pass's due time.
void mouse_state(uint16_t *buttons, int16_t *x, int16_t *y) {
  mouse_reading<double> r = mouse_next(&page.mouse, page.moment_ms);
  *buttons = r.buttons;
  *x = r.x;
  *y = r.y;
}

void cursor(bool visible) { page_cursor(visible ? 1 : 0); }

// Every event goes to the console with ?trace. A message waits to be heard
// until it is whole (see delay()), or the next one begins, or the loop runs
// again.
void traced(const char *line, const char *message) {
  if (page.tracing) page_trace(line);
  if (message == nullptr) return;
  publish();
  std::snprintf(page.pending, sizeof page.pending, "%s", message);
  page.has_pending = true;
  // The line is "<ms> <effect> "<text>"".
  const char *effect = std::strchr(line, ' ');
  page.at_once = effect != nullptr && std::strncmp(effect + 1, "message ", 8) == 0;
}

}  // namespace

// The page's touch and pen (what: 0 move, 1 down, 2 up) at screen pixel x, y.
void pointer_event(int what, int x, int y) {
  pointer_at(x, y);
  if (what != 0) pointer_button(1, what == 1);
}

// A control of the map: a press and a release on its button, as a quick
// click between two passes; while the machine is busy it is not seen.
void control_tapped(int spot) {
  if (spot < 0 || spot >= page.nspots || !page.between_passes) return;
  const button_spot &s = page.spots[spot];
  double now = now_ms();
  mouse_queue_reading(&page.mouse, {1, s.x, s.y, now, false});
  mouse_queue_reading(&page.mouse, {0, s.x, s.y, now, false});
  page_wake();
}

const backend browser_backend = {
    .name = "browser",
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
    .traced = traced,
};

}  // namespace plat::detail

extern "C" {

EMSCRIPTEN_KEEPALIVE void quaffomat_pointer(int what, int x, int y) {
  plat::detail::pointer_event(what, x, y);
}

EMSCRIPTEN_KEEPALIVE void quaffomat_tap(int spot) { plat::detail::control_tapped(spot); }

}  // extern "C"
