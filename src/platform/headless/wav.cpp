// The WAV writer: a 44-byte header, then the square wave sample by sample.
#include "platform/headless/wav.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/synth.h"

namespace plat::detail {

// Turns a list of timed speaker changes into a mono 16-bit WAV file. The sample total is fixed
// first from the duration, so the header can carry its final sizes and is never revisited. The
// loop then renders stretches of constant pitch, and a failed write stops it and makes the result
// false.
bool write_wav(const char *path, const std::vector<speaker_change> &changes, int64_t total_us) {
  int64_t total = total_us * audio_rate / 1000000;
  FILE *f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  uint32_t data_bytes = static_cast<uint32_t>(total * 2);
  uint8_t header[44];
  // Stores the low byte first whatever the host's byte order: put(34, 16, 2) leaves 10 00 in hex.
  auto put = [&](int at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::memcpy(header, "RIFF", 4);
  put(4, 36 + data_bytes, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  put(16, 16, 4);              // format chunk size
  put(20, 1, 2);               // PCM
  put(22, 1, 2);               // mono
  put(24, audio_rate, 4);      // samples a second
  put(28, audio_rate * 2, 4);  // bytes a second
  put(32, 2, 2);               // bytes a sample
  put(34, 16, 2);              // bits a sample
  std::memcpy(header + 36, "data", 4);
  put(40, data_bytes, 4);
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;

  synth s;
  int16_t samples[4096];
  int64_t at = 0;
  unsigned hz = 0;
  size_t change = 0;
  while (ok && at < total) {
    // Of several changes falling on one sample, the last wins. Afterwards the next change lies
    // beyond at, so count below is at least 1.
    while (change < changes.size() && changes[change].at_us * audio_rate / 1000000 <= at)
      hz = changes[change++].hz;
    int64_t until = total;
    if (change < changes.size()) until = changes[change].at_us * audio_rate / 1000000;
    // A stretch of 10000 samples goes out as 4096, 4096 and 1808.
    int count = static_cast<int>(std::min<int64_t>(until - at, 4096));
    synth_render(&s, hz, samples, count);
    ok = std::fwrite(samples, 2, count, f) == static_cast<size_t>(count);
    at += count;
  }
  // Closing flushes buffered samples, so the disk may refuse them only here.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

}  // namespace plat::detail
