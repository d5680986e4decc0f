// What tests, captures and the backends may look at that the machine itself
// never needs: the picture's change counter, the cursor's hide count, the
// time since start, and a watch on every delay.
#pragma once

#include <cstdint>

namespace plat {

// The screen's change counter: it grows with every drawing operation and
// palette change, so a backend or a test can tell whether the picture changed.
uint64_t screen_version();

// The mouse driver's hide count now (0: the cursor shows).
int mouse_hide_count();

// Microseconds since start() (virtual time when headless): for tests and
// captures, never for the machine's own timing.
int64_t elapsed_us();

// fn(context, ms) is called at the start of every delay(), so a test can look
// at each frame of an animation. Null stops watching.
using delay_watcher = void (*)(void *context, unsigned ms);
void watch_delays(delay_watcher fn, void *context);

}  // namespace plat
