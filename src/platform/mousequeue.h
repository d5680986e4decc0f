// The mouse as the loop's passes see it, for a backend that hears its pointer
// and keyboard on its own time (the window, the page): each button change
// heard between passes waits, in order, for the pass that would have met it,
// so a burst of passes sees every click; while the machine is busy only the
// latest state counts. A key holds its button down as the mouse would at the
// button's centre. Time is the backend's own clock (microseconds in the
// window, milliseconds in the page).
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/platform.h"

namespace plat::detail {

template <typename Time>
struct mouse_reading {
  uint16_t buttons;
  int16_t x, y;
  Time at;      // when the backend heard of it
  bool by_key;  // a key holds the button down
};

template <typename Time>
struct mouse_queue {
  using reading = mouse_reading<Time>;
  static constexpr int size = 32;
  // What the passes have not seen yet, the last of it they saw, and the
  // pointer's own state now.
  reading waiting[size];
  int head = 0, count = 0;
  reading seen{0, 0, 0, Time{}, false};
  reading pointer{0, 0, 0, Time{}, false};
  // The key that holds a button down: the button's spot (-1: none) and its
  // centre, when it went down, and whether the passes were given it or saw it.
  int held = -1;
  int16_t held_x = 0, held_y = 0;
  Time held_at{};
  bool held_queued = false, held_seen = false;
};

// What the mouse shows the machine now: a key's button held down, or the
// pointer as it is.
template <typename Time>
mouse_reading<Time> mouse_now(const mouse_queue<Time> &q) {
  if (q.held < 0) return q.pointer;
  return {1, q.held_x, q.held_y, q.held_at, true};
}

// Keeps a change for the passes; a full queue keeps its newest place for the
// latest change, so what the mouse ends at is never lost.
template <typename Time>
void mouse_queue_reading(mouse_queue<Time> *q, const std::type_identity_t<mouse_reading<Time>> &r) {
  if (q->count == q->size) {
    q->waiting[(q->head + q->count - 1) % q->size] = r;
    return;
  }
  q->waiting[(q->head + q->count) % q->size] = r;
  q->count++;
}

// What the pass due at `moment` sees: the oldest change not yet seen once it
// had happened by then; with none waiting, the present.
template <typename Time>
mouse_reading<Time> mouse_next(mouse_queue<Time> *q, std::type_identity_t<Time> moment) {
  if (q->count > 0) {
    if (q->waiting[q->head].at <= moment) {
      q->seen = q->waiting[q->head];
      q->head = (q->head + 1) % q->size;
      q->count--;
      if (q->seen.by_key) q->held_seen = true;
    }
  } else {
    q->seen = mouse_now(*q);
    if (q->seen.by_key) q->held_seen = true;
  }
  return q->seen;
}

// The pointer's button `bit` went down or up at `at`; keep: between passes,
// so the passes are given the change, unless a key holds a button. Says
// whether it was queued.
template <typename Time>
bool mouse_button(mouse_queue<Time> *q, uint16_t bit, bool down, std::type_identity_t<Time> at,
                  bool keep) {
  if (down)
    q->pointer.buttons |= bit;
  else
    q->pointer.buttons &= static_cast<uint16_t>(~bit);
  q->pointer.at = at;
  if (!keep || q->held >= 0) return false;
  mouse_queue_reading(q, q->pointer);
  return true;
}

// A key holds the button at `spot` down from `at`, unless the left button or
// another key holds one; keep as for mouse_button. Says whether it holds.
template <typename Time>
bool mouse_hold(mouse_queue<Time> *q, int spot, const button_spot &s, std::type_identity_t<Time> at,
                bool keep) {
  if (q->held >= 0 || (q->pointer.buttons & 1) != 0) return false;
  q->held = spot;
  q->held_x = s.x;
  q->held_y = s.y;
  q->held_at = at;
  q->held_seen = false;
  q->held_queued = keep;
  if (keep) mouse_queue_reading(q, mouse_now(*q));
  return true;
}

// The key's button is let go at `at` on its own spot, where the passes saw or
// will see it held, even while the machine is busy; after that they see the
// pointer. A key both pressed and let go while the machine was busy is not
// seen at all. Says whether the release was queued.
template <typename Time>
bool mouse_release(mouse_queue<Time> *q, std::type_identity_t<Time> at, bool keep) {
  if (q->held < 0) return false;
  bool queued = keep || q->held_queued || q->held_seen;
  if (queued) mouse_queue_reading(q, {0, q->held_x, q->held_y, at, false});
  q->held = -1;
  return queued;
}

}  // namespace plat::detail
