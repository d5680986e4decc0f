// The window's icon, from the picture built into the program.
#include "platform/window/icon.h"

#include <SDL.h>

namespace plat::detail {

// Weak: a program built without the picture has none, and its address is null.
extern const window_icon_picture window_icon __attribute__((weak));

void set_window_icon(SDL_Window *window) {
  if (&window_icon == nullptr) return;
  const window_icon_picture &icon = window_icon;
  SDL_Surface *surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char *>(icon.rgba), icon.width,
                                         icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;  // the window keeps the desktop's icon
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace plat::detail
