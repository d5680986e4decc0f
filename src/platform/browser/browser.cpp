// PLATFORM: browser — the machine in a web page: the screen on the page's
// canvas, the mouse, touch, pen and keys, the page's clock, the speaker
// through WebAudio, the trace on the console, the display's messages in a
// live region and every button in a map of focusable controls.
// LIMITATIONS: the machine runs on the page's own thread and gives way to it
// in every delay and at least every 8 ms of the loop, which runs 2,500 passes
// a second in bursts of twenty every 8 ms; a browser's timers wake 4 ms apart
// at the finest and far less often in a hidden tab, where the machine slows
// with them. A click or key made while the machine is busy (inside a delay)
// is not seen. Sound starts with the first press or key, since a browser
// allows none before. No files and no signals: the trace goes to the console
// and window.quaffomatTrace when the address asks for it (?trace).
// DEPENDENCIES: Emscripten (html5.h, EM_JS, -sASYNCIFY for the delays) and
// page.js, the page's half, put before the program as its --pre-js.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/backend.h"
#include "platform/keys.h"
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

namespace plat::detail {

namespace {

constexpr int burst_passes = 20;
constexpr double burst_ms = 1000.0 * burst_passes / passes_per_second;  // 8 ms
// The page gets its turn at least this often, however busy the loop is.
constexpr double turn_ms = 8;
// Later than this and the loop's schedule starts afresh instead of catching up.
constexpr double behind_ms = 3 * burst_ms;
// A delay that follows another within this long keeps the first one's
// deadline as its start, so a run of pauses keeps its total.
constexpr double carry_ms = 20;
constexpr int queue_size = 32;

struct reading {
  uint16_t buttons;
  int16_t x, y;
};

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
  // pacing
  int passes_left = 0;
  double next_burst_ms = 0;
  double last_turn_ms = 0;      // when the page last had its turn
  bool between_passes = false;  // the loop, not a delay, is giving way
  bool chained = false;         // the last thing to wait was a delay...
  double chain_end_ms = 0;      // ...with this deadline
  // the clock, read once each time the page has had its turn
  bool local_valid = false;
  int64_t local = 0;
  // input: what the passes have not seen yet, the pointer's own state, and
  // the button a key holds down
  reading queue[queue_size];
  int head = 0, count = 0;
  reading pointer{0, 0, 0};
  int held = -1;  // spot index, or -1
  char held_code[EM_HTML5_SHORT_STRING_LEN_BYTES] = "";
  const button_spot *spots = nullptr;
  int nspots = 0;
  const int16_t *sound_switch = nullptr;
  // the message being shown, for the live region once it is whole
  char pending[200] = "";
  bool has_pending = false;
};

browser_state page;
uint32_t rgba[screen_width * screen_height];

double now_ms() { return emscripten_get_now() - page.start_ms; }

// Puts what was drawn since the last put on the canvas: the changed spans of
// each row, all of it after a palette change.
void present() {
  if (!page.screen_open) return;
  screen_changes c = changed_rows();
  if (c.top > c.bottom) return;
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
}

// The page has its turn for ms milliseconds (rounded to whole ones): it shows
// the picture, runs its timers and delivers its input.
void give_way(double ms) {
  present();
  emscripten_sleep(ms <= 0 ? 0 : static_cast<unsigned>(std::lround(ms)));
  page.last_turn_ms = now_ms();
  page.local_valid = false;
}

// Waits from now until deadline (on the clock of now_ms()), or does not wait
// when it is less than a millisecond away unless the page is owed its turn.
void wait_until(double now, double deadline) {
  if (deadline - now >= 1)
    give_way(deadline - now);
  else if (now - page.last_turn_ms >= turn_ms)
    give_way(0);
}

// The live region hears the message being shown: it is whole by now.
void publish() {
  if (!page.has_pending) return;
  page.has_pending = false;
  page_say(page.pending);
}

reading current() {
  if (page.held >= 0) return {1, page.spots[page.held].x, page.spots[page.held].y};
  return page.pointer;
}

void queue_reading(reading r) {
  if (page.count == queue_size) {
    page.queue[(page.head + page.count - 1) % queue_size] = r;
    return;
  }
  page.queue[(page.head + page.count) % queue_size] = r;
  page.count++;
}

// A change of a button: between passes it is queued for the passes to see;
// while the machine is busy only the latest state counts.
void button_changed() {
  if (page.between_passes) queue_reading(current());
}

void pointer_at(int x, int y) {
  page.pointer.x = static_cast<int16_t>(x);
  page.pointer.y = static_cast<int16_t>(y);
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent *e, void *) {
  int p = page_point(static_cast<double>(e->clientX), static_cast<double>(e->clientY));
  pointer_at(p >> 16, p & 0xFFFF);
  uint16_t bit = e->button == 0 ? 1 : e->button == 2 ? 2 : 0;
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE || bit == 0) return EM_FALSE;
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN)
    page.pointer.buttons |= bit;
  else
    page.pointer.buttons &= static_cast<uint16_t>(~bit);
  button_changed();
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

void release_key() {
  if (page.held < 0) return;
  const button_spot &s = page.spots[page.held];
  page.held = -1;
  page.held_code[0] = '\0';
  // The passes see the key's button let go on its own spot; after that the
  // pointer is where it was, as it was.
  if (page.between_passes) queue_reading({0, s.x, s.y});
}

// A key holds its button down while it is held, as the mouse would at the
// button's centre; repeats do nothing, one key works at a time, and none
// while the mouse's button is down.
EM_BOOL on_key(int type, const EmscriptenKeyboardEvent *e, void *) {
  if (type == EMSCRIPTEN_EVENT_KEYUP) {
    if (page.held < 0 || std::strcmp(e->code, page.held_code) != 0) return EM_FALSE;
    release_key();
    return EM_TRUE;
  }
  const page_key *p = page_key_of(e);
  if (p == nullptr) return EM_FALSE;
  // Enter on a focused control of the page is that control's.
  if (p->k == key::enter && page_control_focused()) return EM_FALSE;
  if (e->repeat || page.held >= 0 || (page.pointer.buttons & 1) != 0) return EM_TRUE;
  int spot = key_spot(p->k, page.spots, page.nspots, page.sound_switch);
  if (spot < 0) return EM_TRUE;
  page.held = spot;
  std::snprintf(page.held_code, sizeof page.held_code, "%s", e->code);
  button_changed();
  return EM_TRUE;
}

// A key held when the page loses the keyboard will never be let go of there.
EM_BOOL on_blur(int, const EmscriptenFocusEvent *, void *) {
  release_key();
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
  page.next_burst_ms = page.last_turn_ms = now_ms();
  page.passes_left = 0;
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
// browser wakes, a run of pauses keeps its total.
void delay(unsigned ms) {
  double now = now_ms();
  double begin = page.chained && now - page.chain_end_ms <= carry_ms ? page.chain_end_ms : now;
  double deadline = begin + ms;
  page.chained = true;
  page.chain_end_ms = deadline;
  wait_until(now, deadline);
}

// Twenty passes run back to back, then the next burst waits for its moment
// on an absolute 8 ms schedule, and the page has its turn meanwhile.
void pace() {
  publish();
  page.chained = false;
  if (page.passes_left > 0) {
    page.passes_left--;
    return;
  }
  // Long work has run: start afresh, don't race to catch up.
  double now = now_ms();
  if (now - page.next_burst_ms > behind_ms) page.next_burst_ms = now;
  page.between_passes = true;
  wait_until(now, page.next_burst_ms);
  page.between_passes = false;
  page.next_burst_ms += burst_ms;
  page.passes_left = burst_passes - 1;
}

int64_t elapsed_us() { return std::llround(now_ms() * 1000); }

int64_t local_us() {
  if (!page.local_valid) {
    page.local = std::llround(page_local_ms() * 1000);
    page.local_valid = true;
  }
  return page.local;
}

void speaker(unsigned hz) { page_tone(static_cast<int>(hz), now_ms()); }

int16_t mouse_reset() { return -1; }

// Each pass sees the oldest button change not yet seen, then the present.
void mouse_state(uint16_t *buttons, int16_t *x, int16_t *y) {
  reading r = current();
  if (page.count > 0) {
    r = page.queue[page.head];
    page.head = (page.head + 1) % queue_size;
    page.count--;
  }
  *buttons = r.buttons;
  *x = r.x;
  *y = r.y;
}

void cursor(bool visible) { page_cursor(visible ? 1 : 0); }

// Every event goes to the console with ?trace; a message waits to be heard
// until it is whole: when the next one begins or the loop runs again.
void traced(const char *line, const char *message) {
  if (page.tracing) page_trace(line);
  if (message == nullptr) return;
  publish();
  std::snprintf(page.pending, sizeof page.pending, "%s", message);
  page.has_pending = true;
}

}  // namespace

// The page's touch and pen (what: 0 move, 1 down, 2 up) at screen pixel x, y.
void pointer_event(int what, int x, int y) {
  pointer_at(x, y);
  if (what == 0) return;
  if (what == 1)
    page.pointer.buttons |= 1;
  else
    page.pointer.buttons &= static_cast<uint16_t>(~1u);
  button_changed();
}

// A control of the map: a press and a release on its button, as a quick
// click between two passes; while the machine is busy it is not seen.
void control_tapped(int spot) {
  if (spot < 0 || spot >= page.nspots || !page.between_passes) return;
  const button_spot &s = page.spots[spot];
  queue_reading({1, s.x, s.y});
  queue_reading({0, s.x, s.y});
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
