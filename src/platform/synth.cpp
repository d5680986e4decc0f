// The speaker's square wave, shared by the window's audio and the headless
// sound capture so that both sound the same.
#include "platform/synth.h"

#include <cstring>

namespace plat::detail {

namespace {

constexpr double amplitude = 0.25 * 32767;
constexpr double fade_per_sample = 1.0 / (0.002 * audio_rate);  // 2 ms fades

// Smooths the step of a square wave at phase t (0..1) against dt, the phase
// advanced per sample, so the wave carries no aliasing clicks.
double blep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

void synth_render(synth *s, unsigned hz, int16_t *out, int count) {
  if (hz == 0 && s->level <= 0.0) {  // silent, and silent it stays
    std::memset(out, 0, sizeof *out * static_cast<size_t>(count));
    s->phase = 0;
    return;
  }
  if (hz != 0) s->hz = hz;
  for (int i = 0; i < count; i++) {
    double target = hz != 0 ? 1.0 : 0.0;
    if (s->level < target) {
      s->level += fade_per_sample;
      if (s->level > target) s->level = target;
    } else if (s->level > target) {
      s->level -= fade_per_sample;
      if (s->level < target) s->level = target;
    }
    if (s->level <= 0.0) {
      out[i] = 0;
      s->phase = 0;
      continue;
    }
    double dt = static_cast<double>(s->hz) / audio_rate;
    double v = s->phase < 0.5 ? 1.0 : -1.0;
    v += blep(s->phase, dt);
    double t2 = s->phase + 0.5;
    if (t2 >= 1.0) t2 -= 1.0;
    v -= blep(t2, dt);
    out[i] = static_cast<int16_t>(v * amplitude * s->level);
    s->phase += dt;
    if (s->phase >= 1.0) s->phase -= 1.0;
  }
}

}  // namespace plat::detail
