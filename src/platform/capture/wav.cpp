// The speaker captured to a sound file through libsndfile: 16-bit mono at the
// synthesiser's rate, written as the run goes. The file is RF64, which the
// library writes as a plain WAV file when it ends under 4 GiB; beyond, its
// sizes are 64-bit. A plain one is given the plain PCM header that every
// reader takes.
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/capture.h"
#include "platform/capture/internal.h"
#include "platform/files.h"
#include "platform/synth.h"
#include "platform/testhooks.h"

namespace plat::detail {

namespace {

constexpr int block = 32768;  // samples rendered and written at a time

struct sound_state {
  bool running = false;
  outfile file;
  SNDFILE *sound = nullptr;
  synth wave;
  unsigned hz = 0;        // what the speaker sounds now, captured or not
  int64_t origin_us = 0;  // elapsed_us() when the capture started
  int64_t rendered = 0;   // samples rendered so far
  int filled = 0;         // of them, still in samples[]
  int16_t samples[block];
  // The file's first bytes as the library wrote them: its header, which a
  // file written only to cannot give back.
  unsigned char head[256];
  int64_t head_size = 0;
};

sound_state cap;

// The library reads and writes the file through these, so that every write
// is checked and long silences stay holes.
sf_count_t vio_length(void *) { return cap.file.size; }

sf_count_t vio_seek(sf_count_t offset, int whence, void *) {
  int64_t to = whence == SEEK_SET   ? offset
               : whence == SEEK_CUR ? cap.file.pos + offset
                                    : cap.file.size + offset;
  if (to < 0 || !outfile_seek(&cap.file, to)) return -1;
  return to;
}

sf_count_t vio_read(void *bytes, sf_count_t count, void *) {
  int64_t n = outfile_read(&cap.file, cap.file.pos, bytes, count);
  cap.file.pos += n;
  return n;
}

sf_count_t vio_write(const void *bytes, sf_count_t count, void *) {
  int64_t at = cap.file.pos;
  if (at < static_cast<int64_t>(sizeof cap.head)) {
    int64_t n = std::min<int64_t>(count, static_cast<int64_t>(sizeof cap.head) - at);
    std::memcpy(cap.head + at, bytes, static_cast<size_t>(n));
    cap.head_size = std::max(cap.head_size, at + n);
  }
  outfile_write(&cap.file, bytes, static_cast<size_t>(count));
  return cap.file.error == 0 ? count : 0;
}

sf_count_t vio_tell(void *) { return cap.file.pos; }

SF_VIRTUAL_IO vio = {vio_length, vio_seek, vio_read, vio_write, vio_tell};

std::string reason(const char *fallback) {
  if (cap.file.error != 0) return std::strerror(cap.file.error);
  const char *library = sf_strerror(cap.sound);
  return library != nullptr && *library != 0 ? library : fallback;
}

bool write_block() {
  int n = cap.filled;
  cap.filled = 0;
  return sf_write_short(cap.sound, cap.samples, n) == n && cap.file.error == 0;
}

// The speaker's sound up to now, in the capture's own time.
bool render_to_now() {
  int64_t until = (elapsed_us() - cap.origin_us) * audio_rate / 1000000;
  while (cap.rendered < until) {
    int n = static_cast<int>(std::min<int64_t>(until - cap.rendered, block - cap.filled));
    synth_render(&cap.wave, cap.hz, cap.samples + cap.filled, n);
    cap.filled += n;
    cap.rendered += n;
    if (cap.filled == block && !write_block()) return false;
  }
  return true;
}

void give_up() {
  if (cap.sound != nullptr) sf_close(cap.sound);
  cap.sound = nullptr;
  outfile_discard(&cap.file);
  cap.running = false;
}

uint32_t le32(const unsigned char *p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void put_le32(unsigned char *p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The header of a file the library ended as a plain WAV file, whose format is
// the extensible kind that RF64 keeps: given the plain PCM format (tag 1,
// 16 bytes) and a JUNK chunk up to the samples, which stay where they are.
// An RF64 file is left as it is. False when a write failed.
bool plain_header() {
  unsigned char *head = cap.head;
  int64_t n = cap.head_size;
  if (n < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return true;
  int64_t fmt = -1, data = -1;
  for (int64_t at = 12; at + 8 <= n && data < 0; at += 8 + ((le32(head + at + 4) + 1) & ~1u)) {
    if (std::memcmp(head + at, "fmt ", 4) == 0 && le32(head + at + 4) >= 16) fmt = at;
    if (std::memcmp(head + at, "data", 4) == 0) data = at;
  }
  constexpr int64_t plain = 12 + 8 + 16;  // RIFF, WAVE and the plain format
  if (fmt < 0 || data < 0 || (data != plain && data < plain + 8)) return true;
  unsigned char format[16];
  std::memcpy(format, head + fmt + 8, sizeof format);  // channels, rates, sizes as they are
  format[0] = 1;                                       // PCM
  format[1] = 0;
  unsigned char *p = head + 12;
  std::memcpy(p, "fmt ", 4);
  put_le32(p + 4, sizeof format);
  std::memcpy(p + 8, format, sizeof format);
  p += 8 + sizeof format;
  if (data > plain) {
    std::memcpy(p, "JUNK", 4);
    put_le32(p + 4, static_cast<uint32_t>(data - plain - 8));
    std::memset(p + 8, 0, static_cast<size_t>(data - plain - 8));
  }
  if (!outfile_seek(&cap.file, 0)) return false;
  outfile_write(&cap.file, head, static_cast<size_t>(data));
  return outfile_flush(&cap.file);
}

}  // namespace

bool sound_capture_start(const char *path, std::string *why) {
  if (cap.running) give_up();
  if (!outfile_whole(&cap.file, path, why)) return false;
  if (!cap.file.seekable) {
    *why =
        "a pipe cannot take a WAV file, whose sizes are written at its end: it needs a file "
        "the program can go back in";
    give_up();
    return false;
  }
  cap.wave = synth{};
  cap.origin_us = elapsed_us();
  cap.rendered = 0;
  cap.filled = 0;
  cap.head_size = 0;
  SF_INFO info{};
  info.samplerate = audio_rate;
  info.channels = 1;
  info.format = SF_FORMAT_RF64 | SF_FORMAT_PCM_16;
  cap.sound = sf_open_virtual(&vio, SFM_WRITE, &info, nullptr);
  // The header goes to the file at once: a file that takes no bytes is
  // refused before the run.
  if (cap.sound == nullptr || !outfile_flush(&cap.file)) {
    *why = reason("the sound library cannot write it");
    give_up();
    return false;
  }
  sf_command(cap.sound, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  cap.running = true;
  return true;
}

bool sound_capture_stop(std::string *why) {
  if (!cap.running) return true;
  bool ok = render_to_now() && write_block();
  int closed = sf_close(cap.sound);
  cap.sound = nullptr;
  if (!ok || closed != 0 || cap.file.error != 0) {
    *why = reason("the sound library cannot finish it");
    give_up();
    return false;
  }
  cap.running = false;
  if (!plain_header()) {
    *why = reason("the sound library cannot finish it");
    give_up();
    return false;
  }
  return outfile_close(&cap.file, why);
}

bool sound_capture_running() { return cap.running; }

void capture_speaker(unsigned hz) {
  if (cap.running && !render_to_now()) {
    std::string path = cap.file.path, why = reason("the sound library cannot write it");
    give_up();
    capture_lost("sound file", path, why);
  }
  cap.hz = hz;
}

std::string sound_capture_path() { return cap.file.path; }

void sound_capture_discard() {
  if (cap.running) give_up();
}

}  // namespace plat::detail
