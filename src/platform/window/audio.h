// The window's speaker: a square wave on the desktop's audio device, each
// change sounding at the sample that matches the moment it was made.
#pragma once

#include <cstdint>

namespace plat::detail {

// Opens a 48 kHz mono device. With none there, writes one warning line on
// stderr and the speaker stays silent; the program runs on.
void audio_open();
// The speaker goes to hz (0 = off) at at_us, microseconds on the window's
// steady clock; it sounds a constant short latency later.
void audio_speaker(int64_t at_us, unsigned hz);
// Lets the last change finish sounding, then closes the device.
void audio_close();

// The window's steady clock, in microseconds since start().
int64_t window_now_us();

}  // namespace plat::detail
