// Which key works which button, and what the window's own keys do.
#include "platform/keys.h"

#include <cstring>

#include "platform/platform.h"

namespace plat {

// Two tables tie keys to what they do, and a lookup turns a key into the index of an on-screen
// button. The lookup goes by way of the printed label, so a label here must match the button's
// text byte for byte, in code page 437. The pound sign's escape stands in a literal of its own,
// since a following 1 would be read as part of the hex number.
const key_binding key_bindings[] = {
    {key::digit0, "0", "0", nullptr},
    {key::digit1, "1", "1", nullptr},
    {key::digit2, "2", "2", nullptr},
    {key::digit3, "3", "3", nullptr},
    {key::digit4, "4", "4", nullptr},
    {key::digit5, "5", "5", nullptr},
    {key::digit6, "6", "6", nullptr},
    {key::digit7, "7", "7", nullptr},
    {key::digit8, "8", "8", nullptr},
    {key::digit9, "9", "9", nullptr},
    {key::enter, "Enter", "Enter", nullptr},
    {key::escape, "Esc", "Cancel", nullptr},
    {key::backspace, "Backspace", "Return", nullptr},
    {key::f1, "F1",
     "\x9C"
     "1",
     nullptr},
    {key::f2, "F2", "50p", nullptr},
    {key::f3, "F3", "20p", nullptr},
    {key::f4, "F4", "10p", nullptr},
    {key::f5, "F5", "5p", nullptr},
    {key::up, "Up", "Up", nullptr},
    {key::down, "Down", "Dn", nullptr},
    {key::c, "C", "Change", nullptr},
    {key::s, "S", "On", "Off"},
    {key::ctrl_q, "Ctrl+Q", "QUIT!!", nullptr},
};
// Counted here because the header declares the array without a size.
const int key_binding_count = sizeof key_bindings / sizeof key_bindings[0];

// The result indexes the caller's spots, not the table, and is good only for that same array.
int key_spot(key k, const button_spot *spots, int nspots, const int16_t *sound_switch) {
  const char *label = nullptr;
  for (int i = 0; i < key_binding_count; i++) {
    const key_binding &b = key_bindings[i];
    if (b.k != k) continue;
    // The switch is read afresh at each call: for S, a value of 1 picks "Off", while 0 or a null
    // pointer picks "On".
    bool sounding = sound_switch != nullptr && *sound_switch != 0;
    label = b.other != nullptr && sounding ? b.other : b.label;
  }
  // A key without a row in the table works no button.
  if (label == nullptr) return -1;
  for (int i = 0; i < nspots; i++)
    if (std::strcmp(spots[i].label, label) == 0) return i;
  // The key is bound, but no spot carries its label, as when nspots is 0.
  return -1;
}

// Kept apart from the buttons' table, so key_spot never finds a button for these. The rows hold
// only text to show; nothing here carries the commands out.
const window_key_binding window_key_bindings[] = {
    {window_command::screenshot, "Ctrl+F5", "save the screen as a 640x480 PNG, quaffomat-NNN.png"},
    {window_command::window_screenshot, "Ctrl+Shift+F5",
     "save the picture as the window shows it, at the window's size, as quaffomat-NNN.png"},
    {window_command::sound_recording, "Ctrl+F6",
     "start or stop recording the sound as quaffomat-NNN.wav"},
    {window_command::picture_recording, "Ctrl+F7",
     "start or stop recording the picture as an animated GIF, quaffomat-NNN.gif"},
    {window_command::fullscreen, "Alt+Enter, F11", "switch between the window and the full screen"},
};
const int window_key_binding_count = sizeof window_key_bindings / sizeof window_key_bindings[0];

}  // namespace plat
