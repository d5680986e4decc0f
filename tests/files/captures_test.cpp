// What the captures hold, read back through the libraries every viewer and
// player uses: a screenshot is a 640x480 palette PNG, the sound file has each
// tone of the trace where the trace puts it, and the animated GIF shows every
// picture for as long as the run showed it.
#include "support/captures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display/matrix.h"
#include "platform/capture.h"
#include "platform/platform.h"
#include "support/headless.h"
#include "support/run.h"

namespace {

using testsupport::run_result;

// A white coffee with two sugars, bought with 20p and 10p, captured whole,
// with a screenshot while it waits for the coins and one at the end, then
// QUIT!!, whose trace line is the end of the run. The 20p's message shows for
// 20 ms, two hundredths: the shortest time that keeps a frame of its own.
struct purchase {
  std::string wav = testsupport::fresh_path("run.wav"), gif = testsupport::fresh_path("run.gif"),
              paying = testsupport::fresh_path("paying.png"),
              shot = testsupport::fresh_path("end.png");
  run_result run = testsupport::run_script("type 206\nwait 500\nscreenshot " + paying +
                                               "\npush 20p\nwait 20\npush 10p\nwait 3000\n" +
                                               "screenshot " + shot + "\npush QUIT!!\n",
                                           {"--clock", "09:05", "--wav", wav, "--gif", gif});

  ~purchase() {
    for (const std::string &f : {wav, gif, paying, shot}) std::remove(f.c_str());
  }
};

int64_t first_ms(const run_result &r, const std::string &prefix) {
  std::vector<testsupport::trace_line> found = r.lines(prefix);
  return found.empty() ? -1 : found.front().ms;
}

TEST(Captures, AScreenshotIsAnEightBitPalettePngOfTheScreen) {
  purchase p;
  ASSERT_EQ(p.run.status, 0) << p.run.err;
  testsupport::png_kind k = testsupport::read_png_kind(p.shot);
  ASSERT_TRUE(k.ok);
  EXPECT_EQ(k.width, 640);
  EXPECT_EQ(k.height, 480);
  EXPECT_EQ(k.bit_depth, 8);
  EXPECT_TRUE(k.palette);
  EXPECT_EQ(k.colours, 16);
}

TEST(Captures, TheSoundFileHoldsEachToneOfTheTraceAtItsTime) {
  purchase p;
  ASSERT_EQ(p.run.status, 0) << p.run.err;
  testsupport::sound s = testsupport::read_sound(p.wav);
  ASSERT_TRUE(s.ok);
  EXPECT_FALSE(s.rf64);  // a plain WAV file
  EXPECT_TRUE(s.pcm16);
  EXPECT_EQ(s.channels, 1);
  EXPECT_EQ(s.rate, 48000);
  // with the plain PCM header every reader takes: format tag 1 in a 16-byte
  // fmt chunk, then chunks up to the samples, all of them
  std::string head = testsupport::read_file(p.wav);
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = v << 8 | static_cast<uint8_t>(head[at + i]);
    return v;
  };
  ASSERT_GT(head.size(), 44u);
  EXPECT_EQ(head.substr(0, 4), "RIFF");
  EXPECT_EQ(u32(4), head.size() - 8);
  EXPECT_EQ(head.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(16), 16u);
  EXPECT_EQ(u32(20) & 0xFFFF, 1u);     // PCM
  EXPECT_EQ(u32(20) >> 16, 1u);        // one channel
  EXPECT_EQ(u32(24), 48000u);          // samples a second
  EXPECT_EQ(u32(28), 96000u);          // bytes a second
  EXPECT_EQ(u32(32), 2u | 16u << 16);  // two bytes a sample, 16 bits of it
  size_t at = 36;
  while (at + 8 <= head.size() && head.substr(at, 4) != "data") at += 8 + u32(at + 4);
  ASSERT_LE(at + 8, head.size());
  EXPECT_EQ(u32(at + 4), s.frames * 2);
  EXPECT_EQ(head.size(), at + 8 + s.frames * 2);
  auto crossings = [&](int64_t from_ms, int64_t to_ms) {
    int n = 0;
    for (int64_t i = from_ms * 48 + 1; i < to_ms * 48 && i < s.frames; i++)
      n += (s.samples[i - 1] < 0) != (s.samples[i] < 0);
    return n;
  };
  auto silent = [&](int64_t from_ms, int64_t to_ms) {
    for (int64_t i = from_ms * 48; i < to_ms * 48 && i < s.frames; i++)
      if (s.samples[i] != 0) return false;
    return true;
  };
  // every tone, key tones and the pour alike, sounds from its trace line to
  // the "tone off" after it; between tones the speaker is silent
  int64_t quiet_since = 0;
  int tones = 0;
  for (const testsupport::trace_line &t : p.run.lines("tone ")) {
    if (t.text == "tone off") {
      quiet_since = t.ms + 3;  // after the fade
      continue;
    }
    unsigned hz = static_cast<unsigned>(std::stoi(t.text.substr(5)));
    EXPECT_TRUE(silent(quiet_since, t.ms)) << t.ms;
    int64_t off = -1;
    for (const testsupport::trace_line &u : p.run.lines("tone off"))
      if (u.ms >= t.ms && off < 0) off = u.ms;
    ASSERT_GT(off, t.ms);
    double want = 2.0 * hz * static_cast<double>(off - t.ms - 10) / 1000;
    EXPECT_NEAR(crossings(t.ms + 5, off - 5), want, 3 + want / 100) << t.text << " at " << t.ms;
    tones++;
  }
  EXPECT_EQ(tones, 4);  // the three digits and the pour
}

// How many frames a message's effect puts on the display: shown at once, one;
// the reveal's seven steps 50 ms apart, one each; the scroll's 131 steps 10 ms
// apart, two to a frame, since a picture shown for less than two hundredths
// is merged into the next. How many the wipe makes rests on which glyph
// columns of its letters are blank (-1: not counted).
int display_frames(const std::string &effect) {
  if (effect == "message") return 1;
  if (effect == "reveal") return 7;
  if (effect == "scroll") return 66;
  return -1;
}

// The frames are the run's pictures, each for as long as the trace says it
// showed: a frame doubled, dropped or put off shows here.
TEST(Captures, TheGifShowsEachPictureForItsTimeWithItsColours) {
  purchase p;
  ASSERT_EQ(p.run.status, 0) << p.run.err;
  const testsupport::area display{matrix_left, matrix_top, matrix_right, matrix_bottom};
  testsupport::animation a = testsupport::read_gif(p.gif, 0, display);
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.width, 640);
  EXPECT_EQ(a.height, 480);
  EXPECT_TRUE(a.loops);
  ASSERT_FALSE(a.frames.empty());
  const std::vector<testsupport::gif_frame> &f = a.frames;

  // each frame changes the picture, and each but the last shows for two
  // hundredths at least; the delays add up to the run, to QUIT!!
  for (size_t i = 0; i < f.size(); i++) {
    EXPECT_TRUE(f[i].changes) << "frame " << i << " at " << f[i].start_cs << " cs";
    if (i + 1 < f.size()) {
      EXPECT_GE(f[i].delay_cs, 2) << "frame " << i;
    }
  }
  ASSERT_EQ(p.run.trace.back().text, "button 3");
  EXPECT_EQ(a.total_cs, p.run.trace.back().ms / 10);

  // Each message begins a frame in the hundredth of its trace line, or in the
  // one before, where the press of its button just then was merged into it;
  // its effect puts its frames on the display until the next message's.
  auto frame_at = [&](int64_t cs) {
    size_t i = 0;
    while (i + 1 < f.size() && f[i + 1].start_cs <= cs) i++;
    return i;
  };
  std::vector<testsupport::trace_line> shown;
  for (const testsupport::trace_line &t : p.run.trace) {
    std::string effect = t.text.substr(0, t.text.find(' '));
    if (effect == "message" || effect == "wipe" || effect == "scroll" || effect == "reveal")
      shown.push_back(t);
  }
  ASSERT_EQ(shown.size(), 10u);
  std::vector<size_t> first;
  for (const testsupport::trace_line &t : shown) {
    first.push_back(frame_at(t.ms / 10));
    int64_t late = t.ms / 10 - f[first.back()].start_cs;
    EXPECT_TRUE(late == 0 || late == 1)
        << t.ms << " " << t.text << ": its frame began at " << f[first.back()].start_cs << " cs";
  }
  first.push_back(f.size());
  for (size_t k = 0; k < shown.size(); k++) {
    int want = display_frames(shown[k].text.substr(0, shown[k].text.find(' ')));
    if (want < 0) continue;
    int n = 0;
    for (size_t i = first[k]; i < first[k + 1]; i++) n += f[i].changes_watched;
    EXPECT_EQ(n, want) << shown[k].ms << " " << shown[k].text;
  }

  // The picture while the machine waited for the coins, the hundredth before
  // the first coin's frame, is the screenshot taken then; the last is the
  // screenshot at the end, colour for colour.
  int64_t coin_cs = -1;
  for (const testsupport::trace_line &t : shown)
    if (coin_cs < 0 && t.text.find("£0.10") != std::string::npos) coin_cs = t.ms / 10;
  ASSERT_GT(coin_cs, 0);
  testsupport::animation paying = testsupport::read_gif(p.gif, f[frame_at(coin_cs)].start_cs - 1);
  testsupport::picture want_paying = testsupport::read_png(p.paying);
  ASSERT_EQ(want_paying.width, 640);
  EXPECT_TRUE(paying.at.rgb == want_paying.rgb);
  testsupport::picture end = testsupport::read_png(p.shot);
  ASSERT_EQ(end.width, 640);
  EXPECT_TRUE(a.last.rgb == end.rgb);

  // the colour the palette was given for this drink shows in the cup a second
  // into the pour, and not a second before the drink began
  int64_t pour_ms = first_ms(p.run, "tone 40");
  ASSERT_GT(pour_ms, 0);
  testsupport::animation pouring = testsupport::read_gif(p.gif, (pour_ms + 1000) / 10);
  testsupport::animation before =
      testsupport::read_gif(p.gif, first_ms(p.run, "palette 59 ") / 10 - 100);
  std::vector<testsupport::trace_line> drink = p.run.lines("palette 59 ");
  ASSERT_EQ(drink.size(), 1u);
  int r = 0, g = 0, b = 0;
  ASSERT_EQ(std::sscanf(drink[0].text.c_str(), "palette 59 %d %d %d", &r, &g, &b), 3);
  uint8_t want[3] = {static_cast<uint8_t>((r * 255 + 31) / 63),
                     static_cast<uint8_t>((g * 255 + 31) / 63),
                     static_cast<uint8_t>((b * 255 + 31) / 63)};
  auto drink_pixels = [&](const testsupport::picture &pic) {
    int n = 0;
    for (int y = 150; y <= 400; y++)
      for (int x = 29; x <= 214; x++) {
        std::array<uint8_t, 3> c = pic.at(x, y);
        n += c[0] == want[0] && c[1] == want[1] && c[2] == want[2];
      }
    return n;
  };
  ASSERT_EQ(pouring.at.width, 640);
  ASSERT_EQ(before.at.width, 640);
  EXPECT_GT(drink_pixels(pouring.at), 500);
  EXPECT_EQ(drink_pixels(before.at), 0);
}

// QUIT!! ends the run in the pass that lets go of it, which draws the
// button raised again: the GIF still ends on the screen as the run left it,
// the picture from before the press.
TEST(Captures, TheGifEndsOnThePictureTheRunEndedWith) {
  std::string gif = testsupport::fresh_path("last.gif"), shot = testsupport::fresh_path("last.png");
  run_result run = testsupport::run_script("wait 3000\nscreenshot " + shot + "\npush QUIT!!\n",
                                           {"--clock", "09:05", "--gif", gif});
  ASSERT_EQ(run.status, 0) << run.err;
  testsupport::animation a = testsupport::read_gif(gif);
  testsupport::picture end = testsupport::read_png(shot);
  ASSERT_TRUE(a.ok);
  ASSERT_EQ(end.width, 640);
  EXPECT_TRUE(a.last.rgb == end.rgb);
  std::remove(gif.c_str());
  std::remove(shot.c_str());
}

}  // namespace

// Whether files in the test's temporary folder may have holes: a long silence
// then takes no room.
bool holes_in_temp() {
  std::string probe = testsupport::fresh_path("holes");
  FILE *f = std::fopen(probe.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fseek(f, 64L << 20, SEEK_SET) == 0 && std::fputc(1, f) == 1;
  std::fclose(f);
  struct stat st {};
  ok = ok && stat(probe.c_str(), &st) == 0 && st.st_blocks * 512 < (1 << 20);
  std::remove(probe.c_str());
  return ok;
}

// A capture of 12.5 hours outgrows a WAV file's 32-bit sizes: it is RF64,
// its 64-bit sizes right. Its silence is left as holes, so the 4.3 GB file
// takes next to no room on the disk.
TEST(Captures, ASoundFilePastFourGibibytesIsRf64WithItsSizesRight) {
  if (!holes_in_temp()) GTEST_SKIP() << "the temporary folder keeps no holes";
  std::string path = testsupport::fresh_path("long.wav");
  ASSERT_EQ(testsupport::start_headless({.wav_path = path.c_str()}), 0);
  plat::sound(1000);
  plat::delay(10);
  plat::nosound();
  for (int i = 0; i < 45; i++) plat::delay(1000000);
  ASSERT_EQ(plat::finish(), 0);

  const int64_t frames = 48000LL * 45000010 / 1000;
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_GT(st.st_size, 4LL << 30);
  EXPECT_LT(st.st_blocks * 512, 16 << 20);
  testsupport::sound s = testsupport::read_sound(path, false);
  ASSERT_TRUE(s.ok);
  EXPECT_TRUE(s.rf64);
  EXPECT_EQ(s.frames, frames);
  // and the header itself: "RF64", then the 64-bit sizes of ds64
  std::string head(64, '\0');
  FILE *f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fread(head.data(), 1, head.size(), f), head.size());
  std::fclose(f);
  auto u64 = [&](size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--) v = v << 8 | static_cast<uint8_t>(head[at + i]);
    return v;
  };
  EXPECT_EQ(head.substr(0, 4), "RF64");
  EXPECT_EQ(head.substr(8, 8), "WAVEds64");
  EXPECT_EQ(u64(20), static_cast<uint64_t>(st.st_size) - 8);  // the whole file
  EXPECT_EQ(u64(28), static_cast<uint64_t>(frames) * 2);      // the samples
  std::remove(path.c_str());
}

// The capture keys' names: one more than the highest of their kind in the
// current folder; and a picture at any size as an RGB PNG.
TEST(Captures, TheCaptureKeysNextNameAndAnRgbPicture) {
  std::string dir = testsupport::fresh_path("keys");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  for (const char *name : {"quaffomat-001.png", "quaffomat-007.png", "quaffomat-012.wav",
                           "quaffomat-x.png", "quaffomat-050.png.part"})
    std::fclose(std::fopen(name, "w"));
  EXPECT_EQ(plat::detail::next_capture_name("png"), "quaffomat-008.png");
  EXPECT_EQ(plat::detail::next_capture_name("wav"), "quaffomat-013.wav");
  EXPECT_EQ(plat::detail::next_capture_name("gif"), "quaffomat-001.gif");

  std::vector<uint8_t> rgb(3 * 5 * 3);
  for (size_t i = 0; i < rgb.size(); i++) rgb[i] = static_cast<uint8_t>(i * 17);
  std::string why;
  ASSERT_TRUE(plat::detail::save_rgb_png("wide.png", rgb.data(), 5, 3, &why)) << why;
  testsupport::png_kind k = testsupport::read_png_kind("wide.png");
  EXPECT_TRUE(k.ok && !k.palette && k.width == 5 && k.height == 3 && k.bit_depth == 8);
  EXPECT_TRUE(testsupport::read_png("wide.png").rgb == rgb);
  EXPECT_FALSE(plat::detail::save_rgb_png("no-such-folder/x.png", rgb.data(), 5, 3, &why));
  EXPECT_EQ(why, "No such file or directory");

  for (const char *name : {"quaffomat-001.png", "quaffomat-007.png", "quaffomat-012.wav",
                           "quaffomat-x.png", "quaffomat-050.png.part", "wide.png"})
    unlink(name);
  ASSERT_EQ(chdir(here), 0);
  rmdir(dir.c_str());
}
