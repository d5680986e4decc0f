// The keys the window hears: which of the desktop's keys is which of the
// machine's keys (platform/keys.h), and which work the window's own commands.
#pragma once

#include <SDL.h>

#include "platform/keys.h"

namespace plat::detail {

enum class key_use { none, button, command };

struct window_key {
  key_use use;
  key k;                   // for a button: the machine's key
  window_command command;  // for a command
};

// What a key pressed with the modifiers held then does. The digits are the
// keys of the top row and of the keypad wherever the layout puts them; the
// letters are the keys that type them. A button's key works with no modifier
// but Shift (Q with Ctrl); Ctrl+Shift+F5 is the window-sized screenshot.
window_key window_key_of(const SDL_Keysym &pressed);

}  // namespace plat::detail
