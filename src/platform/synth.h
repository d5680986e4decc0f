// The speaker's square wave: band-limited, phase-continuous, with a short
// fade at every start and stop so that no change clicks.
#pragma once

#include <cstdint>

namespace plat::detail {

constexpr int audio_rate = 48000;

struct synth {
  double phase = 0;  // 0..1 through the current period
  unsigned hz = 0;   // the frequency sounding (kept through a fade-out)
  double level = 0;  // 0..1, ramps towards 1 while on and 0 while off
};

// Renders count samples with the speaker set to hz (0 = off) throughout.
void synth_render(synth *s, unsigned hz, int16_t *out, int count);

}  // namespace plat::detail
