// The keyboard: the key that works each button, for every backend that has a
// keyboard, and the window's own keys beside the machine's; for --help and
// the manual page too. A backend turns its own key codes into these keys;
// what a button's key then does goes through exactly the path of a click on
// its button.
#pragma once

#include <cstdint>

namespace plat {

struct button_spot;

enum class key {
  digit0,  // the digits on the top row and on the keypad alike
  digit1,
  digit2,
  digit3,
  digit4,
  digit5,
  digit6,
  digit7,
  digit8,
  digit9,
  enter,  // both Enter keys
  escape,
  backspace,
  f1,
  f2,
  f3,
  f4,
  f5,
  up,
  down,
  c,
  s,
  ctrl_q,
};

struct key_binding {
  key k;
  const char *name;   // as --help and the manual show it
  const char *label;  // the button it works, as printed on it (code page 437)
  // A second button for the same key: the key works `label` while the sound
  // is off and `other` while it is on (S: On, Off). Null for most keys.
  const char *other;
};

extern const key_binding key_bindings[];
extern const int key_binding_count;

// The spot of the button the key works now, or -1: S works On while the
// sound is off and Off while it is on, as the machine's switch (null: off)
// is at the press.
int key_spot(key k, const button_spot *spots, int nspots, const int16_t *sound_switch);

// What the window's own keys do: they keep what the machine shows and
// sounds, or change how the window shows it, and never reach the machine.
enum class window_command {
  screenshot,         // the screen as a 640x480 PNG
  window_screenshot,  // the picture as the window shows it, at the window's size
  sound_recording,    // starts or stops recording the speaker
  picture_recording,  // starts or stops recording the picture as an animated GIF
  fullscreen,         // between the window and the full screen
};

struct window_key_binding {
  window_command command;
  const char *name;     // as --help and the manual show it: "Ctrl+F5"
  const char *meaning;  // what it does, one sentence without a line break
};

extern const window_key_binding window_key_bindings[];
extern const int window_key_binding_count;

}  // namespace plat
