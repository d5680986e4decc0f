// Which of the desktop's keys works which button, or which window command.
#include "platform/window/keyboard.h"

namespace plat::detail {

namespace {

// Matched by scancode, the key's position, so a layout that types symbols on the top row still
// works the digit buttons.
struct placed_key {
  SDL_Scancode code;
  key k;
};

// Keys known by where they are on the keyboard.
constexpr placed_key placed_keys[] = {
    {SDL_SCANCODE_0, key::digit0},      {SDL_SCANCODE_1, key::digit1},
    {SDL_SCANCODE_2, key::digit2},      {SDL_SCANCODE_3, key::digit3},
    {SDL_SCANCODE_4, key::digit4},      {SDL_SCANCODE_5, key::digit5},
    {SDL_SCANCODE_6, key::digit6},      {SDL_SCANCODE_7, key::digit7},
    {SDL_SCANCODE_8, key::digit8},      {SDL_SCANCODE_9, key::digit9},
    {SDL_SCANCODE_KP_0, key::digit0},   {SDL_SCANCODE_KP_1, key::digit1},
    {SDL_SCANCODE_KP_2, key::digit2},   {SDL_SCANCODE_KP_3, key::digit3},
    {SDL_SCANCODE_KP_4, key::digit4},   {SDL_SCANCODE_KP_5, key::digit5},
    {SDL_SCANCODE_KP_6, key::digit6},   {SDL_SCANCODE_KP_7, key::digit7},
    {SDL_SCANCODE_KP_8, key::digit8},   {SDL_SCANCODE_KP_9, key::digit9},
    {SDL_SCANCODE_RETURN, key::enter},  {SDL_SCANCODE_KP_ENTER, key::enter},
    {SDL_SCANCODE_ESCAPE, key::escape}, {SDL_SCANCODE_BACKSPACE, key::backspace},
    {SDL_SCANCODE_F1, key::f1},         {SDL_SCANCODE_F2, key::f2},
    {SDL_SCANCODE_F3, key::f3},         {SDL_SCANCODE_F4, key::f4},
    {SDL_SCANCODE_F5, key::f5},         {SDL_SCANCODE_UP, key::up},
    {SDL_SCANCODE_DOWN, key::down},
};

// Matched by keycode, what the layout types, so on a French keyboard Q is found where that layout
// puts it.
struct letter_key {
  SDL_Keycode code;
  key k;
  bool ctrl;  // only with Ctrl held
};

// Keys known by the letter the layout gives them.
constexpr letter_key letter_keys[] = {
    {SDLK_c, key::c, false},
    {SDLK_s, key::s, false},
    {SDLK_q, key::ctrl_q, true},
};

// The digit0 here only fills the field; use must be read before k or command, and the same goes
// for the filler in button() and in none.
window_key command(window_command c) { return {key_use::command, key::digit0, c}; }

window_key button(key k) { return {key_use::button, k, window_command::screenshot}; }

}  // namespace

// The tests run from the most particular to the most general, and the first that decides returns.
// Window commands come first, since Ctrl+F5 would otherwise end at the Ctrl test and plain F11 is
// in neither table.
window_key window_key_of(const SDL_Keysym &pressed) {
  bool ctrl = (pressed.mod & KMOD_CTRL) != 0, alt = (pressed.mod & KMOD_ALT) != 0;
  bool shift = (pressed.mod & KMOD_SHIFT) != 0, gui = (pressed.mod & KMOD_GUI) != 0;
  window_key none{key_use::none, key::digit0, window_command::screenshot};
  if (gui) return none;
  SDL_Scancode code = pressed.scancode;
  bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
  // Ctrl and Alt together match no command and end at the Alt test below.
  if (ctrl && !alt) {
    if (code == SDL_SCANCODE_F5)
      return command(shift ? window_command::window_screenshot : window_command::screenshot);
    if (code == SDL_SCANCODE_F6) return command(window_command::sound_recording);
    if (code == SDL_SCANCODE_F7) return command(window_command::picture_recording);
  }
  if (alt && !ctrl && enter) return command(window_command::fullscreen);
  if (!ctrl && !alt && code == SDL_SCANCODE_F11) return command(window_command::fullscreen);
  // This has to follow the Alt+Enter test, or full screen could not be reached that way.
  if (alt) return none;
  // A letter that matches settles the answer even when Ctrl is wrong: plain Q and Ctrl+C both give
  // none.
  for (const letter_key &l : letter_keys)
    if (pressed.sym == l.code) return l.ctrl == ctrl ? button(l.k) : none;
  // This comes after the letters because Ctrl+Q is a button; the placed keys below take no Ctrl.
  if (ctrl) return none;
  for (const placed_key &p : placed_keys)
    if (code == p.code) return button(p.k);
  return none;
}

}  // namespace plat::detail
