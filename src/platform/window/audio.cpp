// The window's speaker on an SDL audio device: changes go through a small
// queue that the audio callback reads, placing each at its own sample. In
// silence the device rests where its driver allows: once the last tone has
// faded out the callback waits until the next change comes, so a quiet
// machine costs the audio thread nothing.
#include "platform/window/audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <mutex>

#include "platform/synth.h"

namespace plat::detail {

namespace {

constexpr int buffer_samples = 480;  // 10 ms
// A change sounds this many samples after it is made: two buffers, so that a
// change made just before a callback still falls after what it renders.
constexpr int64_t latency_samples = 2 * buffer_samples;
// The device's clock and the steady clock drift apart slowly; a gap this
// large means the device stalled, and the timeline starts afresh.
constexpr int64_t stall_samples = audio_rate / 10;
// After the last tone stops, the device stays open this long so it is heard.
constexpr int64_t tail_us = 80000;
constexpr int queue_size = 64;

struct change {
  int64_t at_us;
  unsigned hz;
};

struct audio_state {
  SDL_AudioDeviceID device = 0;
  std::mutex lock;
  std::condition_variable woken;  // a change was queued, or the device closes
  bool closing = false;
  bool may_rest = false;  // the device takes a pause in its stream quietly
  change queue[queue_size];
  int head = 0, count = 0;
  unsigned asked_hz = 0;       // the last change asked for
  int64_t quiet_after_us = 0;  // when the last tone will have died away
  // Kept by the audio callback:
  synth wave;
  unsigned hz = 0;
  int64_t rendered = 0;   // samples rendered so far
  int64_t origin_us = 0;  // the moment that sample 0 stands for
  bool anchored = false;
};

audio_state audio;

int64_t sample_at(int64_t us) { return (us - audio.origin_us) * audio_rate / 1000000; }

// Ties the steady clock to the samples so that now falls latency_samples
// ahead of the buffer about to be rendered, following the device's rate.
void follow_device(int64_t now_us) {
  int64_t error = sample_at(now_us) - (audio.rendered + latency_samples);
  if (!audio.anchored || error > stall_samples || error < -stall_samples) {
    audio.origin_us = now_us - (audio.rendered + latency_samples) * 1000000 / audio_rate;
    audio.anchored = true;
    return;
  }
  audio.origin_us += error * 1000000 / audio_rate / 32;
}

// Nothing to sound until the next change: the last tone has faded out.
bool silent() { return audio.count == 0 && audio.hz == 0 && audio.wave.level <= 0.0; }

void render(void *, Uint8 *bytes, int len) {
  int16_t *out = reinterpret_cast<int16_t *>(bytes);
  int n = len / static_cast<int>(sizeof(int16_t));
  std::unique_lock<std::mutex> hold(audio.lock);
  if (audio.may_rest && silent() && !audio.closing) {
    // What the device holds plays out, then it rests; the fade left it at 0,
    // so nothing clicks. The timeline starts afresh when it wakes, so the
    // next tone sounds as soon after its change as ever.
    audio.woken.wait(hold, [] { return !silent() || audio.closing; });
    audio.anchored = false;
  }
  follow_device(window_now_us());
  int pos = 0;
  while (pos < n) {
    int end = n;
    if (audio.count > 0) {
      int64_t at = sample_at(audio.queue[audio.head].at_us) - audio.rendered;
      if (at <= pos) {
        audio.hz = audio.queue[audio.head].hz;
        audio.head = (audio.head + 1) % queue_size;
        audio.count--;
        continue;
      }
      if (at < n) end = static_cast<int>(at);
    }
    synth_render(&audio.wave, audio.hz, out + pos, end - pos);
    pos = end;
  }
  audio.rendered += n;
}

// The sound libraries below SDL write their own complaints on stderr while
// SDL looks for a device; the program says it in one line instead.
int quiet_stderr() {
  std::fflush(stderr);
  int saved = dup(2);
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, 2);
    close(null);
  }
  return saved;
}

void restore_stderr(int saved) {
  if (saved < 0) return;
  dup2(saved, 2);
  close(saved);
}

bool open_device() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = audio_rate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = buffer_samples;
  want.callback = render;
  SDL_AudioSpec have{};
  audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio.device != 0) return true;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

}  // namespace

void audio_open() {
  // No device is open, so no callback runs while this is set.
  audio.device = 0;
  audio.closing = false;
  audio.head = audio.count = 0;
  audio.asked_hz = audio.hz = 0;
  audio.quiet_after_us = 0;
  audio.wave = synth{};
  audio.rendered = 0;
  audio.anchored = false;
  int saved = quiet_stderr();
  bool opened = open_device();
  restore_stderr(saved);
  if (!opened) {
    std::fprintf(stderr, "quaffomat: no sound (%s); the machine runs silently\n", SDL_GetError());
    return;
  }
  // Sound servers, and SDL's devices that only keep time, take a stream that
  // pauses for as long as it likes; a bare ALSA device would report each
  // pause as an underrun on stderr, so it is kept fed with silence.
  const char *driver = SDL_GetCurrentAudioDriver();
  audio.may_rest = false;
  for (const char *quiet : {"pulseaudio", "pipewire", "disk", "dummy"})
    if (driver != nullptr && SDL_strcmp(driver, quiet) == 0) audio.may_rest = true;
  SDL_PauseAudioDevice(audio.device, 0);
}

void audio_speaker(int64_t at_us, unsigned hz) {
  std::lock_guard<std::mutex> hold(audio.lock);
  if (audio.device == 0 || hz == audio.asked_hz) return;
  if (hz == 0) audio.quiet_after_us = at_us + tail_us;
  audio.asked_hz = hz;
  if (audio.count == queue_size) {
    // Sixty-four changes within two buffers: the newest replaces the last.
    audio.queue[(audio.head + audio.count - 1) % queue_size].hz = hz;
    return;
  }
  audio.queue[(audio.head + audio.count) % queue_size] = {at_us, hz};
  audio.count++;
  audio.woken.notify_one();
}

void audio_close() {
  int64_t quiet;
  {
    std::lock_guard<std::mutex> hold(audio.lock);
    if (audio.device == 0) return;
    quiet = audio.asked_hz != 0 ? 0 : audio.quiet_after_us;
  }
  int64_t wait = quiet - window_now_us();
  if (wait > 0) {
    timespec ts{static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
    nanosleep(&ts, nullptr);
  }
  {
    // The callback may be resting: it has to return before the device can close.
    std::lock_guard<std::mutex> hold(audio.lock);
    audio.closing = true;
    audio.woken.notify_one();
  }
  SDL_CloseAudioDevice(audio.device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  std::lock_guard<std::mutex> hold(audio.lock);
  audio.device = 0;
}

}  // namespace plat::detail
