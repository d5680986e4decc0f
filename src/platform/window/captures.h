// The window's capture keys: the screen saved as a PNG, at the screen's size
// or as the window shows it, and the sound and the picture recorded, each
// into the current folder as quaffomat-NNN, one more than the highest number
// of its kind there, and each said on stderr in one line. The window's title
// says what is recording.
#pragma once

#include <SDL.h>

namespace plat::detail {

// The title the window opens with.
extern const char window_title[];

// Ties the capture keys to the window whose title they keep.
void captures_open(SDL_Window *window);

// The screen as a 640x480 PNG; with as_shown, the picture as the window
// shows it, at the window's size.
void save_screen(bool as_shown);
// Start the recording when none is running, else stop it.
void switch_sound_recording();
void switch_picture_recording();

// At the end of the run: each recording still running is finished, and
// says so.
void captures_close();

}  // namespace plat::detail
