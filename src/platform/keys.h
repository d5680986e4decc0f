// The keyboard: the key that works each button, for every backend that has a
// keyboard, and for --help and the manual page. A backend turns its own key
// codes into these keys; what a key then does goes through exactly the path
// of a click on its button.
#pragma once

namespace plat {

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

}  // namespace plat
