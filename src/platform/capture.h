// Captures of what the machine shows and sounds, shared by every backend: a
// screenshot as a PNG file, the picture as an animated GIF, the speaker as a
// WAV file. The common code feeds the running captures itself (every speaker
// change, every change of the picture at each delay and pass), so a backend
// only starts and stops them: the headless script and options, the window's
// capture keys. Backends only; the machine never includes this file.
//
// Every file is written whole or not at all: to a temporary name beside it,
// every write and the close checked, then renamed into place. A function that
// fails returns false with *why saying what went wrong and leaves nothing
// under the asked name.
#pragma once

#include <cstdint>
#include <string>

namespace plat::detail {

// The screen as it shows now: 640x480 as an 8-bit palette PNG holding the
// palette in force.
bool save_screenshot(const char *path, std::string *why);
// width x height pixels of RGB (3 bytes a pixel, row by row) as an RGB PNG,
// for a picture at the window's present size.
bool save_rgb_png(const char *path, const uint8_t *rgb, int width, int height, std::string *why);

// "quaffomat-NNN.ext" (ext "png", "wav", "gif") numbered one more than the
// highest number of its kind in the current folder, for the capture keys.
std::string next_capture_name(const char *ext);

// The speaker from now until sound_capture_stop(): 16-bit mono at the
// synthesiser's rate, a plain WAV while it stays under 4 GiB, RF64 beyond.
bool sound_capture_start(const char *path, std::string *why);
bool sound_capture_stop(std::string *why);
bool sound_capture_running();

// The picture from now until picture_capture_stop(): a frame (the index
// buffer and the palette in force) whenever the picture changed, each shown
// for its true time, centiseconds carried over so the total stays exact.
bool picture_capture_start(const char *path, std::string *why);
bool picture_capture_stop(std::string *why);
bool picture_capture_running();

// Whether a capture that fails ends the run. It does by default: the captures
// a run is asked for when it starts (--wav, --gif) are files of the run
// (write_failed()). The window's capture keys turn it off: a capture a key
// asked for that fails leaves the machine running and only the exit status
// says so (capture_failed()).
void captures_end_the_run(bool ends);
// One line on stderr for a capture (what: "sound file", "GIF", "screenshot")
// that could not be written, reported as captures_end_the_run() says.
void capture_lost(const char *what, const std::string &path, const std::string &why);

// What the common code calls to feed the running captures; a backend never
// needs them. A capture that fails to write says so on stderr in one line,
// gives up its file and is reported as captures_end_the_run() says.
void capture_speaker(unsigned hz);  // the speaker goes to hz (0 = off) now
void capture_picture();             // a delay or a pass begins: the picture may have changed
// The picture capture tells the common code when it starts and stops, so
// that a pass without one pays nothing for it.
void picture_fed(bool on);
// Gives up every running capture, leaving nothing under their names: for a
// run that is refused after they started.
void captures_discard();
// Ends every capture still running at the end of the run, each failure
// reported as above.
void captures_finish();

}  // namespace plat::detail
