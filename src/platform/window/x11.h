// The X11 display going away under the window: the server closing, or
// another client destroying the window. Either ends the run as closing the
// window does, never with Xlib's own exit. Elsewhere (Wayland) these do
// nothing.
#pragma once

#include <SDL.h>

namespace plat::detail {

// Catches Xlib's errors before SDL starts: SDL puts its own handler over
// this one and, when it quits, puts this one back, so an error that the
// server reports only as SDL closes its connections (a wake-up sent to the
// window just as it was destroyed) is still caught.
void x11_catch_errors();
// Watches the display and the window from now on.
void x11_watch(SDL_Window *window);
// The window was hidden: whether it still exists is asked at once.
void x11_check_window();
// True once the connection to the display is lost; from then on nothing
// may ask the display for anything.
bool x11_display_lost();
// True once the window is gone (destroyed, or its display lost).
bool x11_window_gone();
// True on X11 while no window manager runs: nobody then acts on a request
// for the full screen, so the window must cover the screen by itself.
bool x11_unmanaged();

}  // namespace plat::detail
