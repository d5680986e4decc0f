// The X11 display going away under the window. Xlib's own handlers end the
// process at once (a lost connection) or print and exit on an error about a
// window that another client destroyed; these note it instead, and the window
// reports itself closed.
#include "platform/window/x11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace plat::detail {

namespace {

Display *display = nullptr;
::Window window = 0;
std::atomic<bool> lost{false}, gone{false};
// While asking after a window that may be gone, its errors are the answer.
std::atomic<bool> asking{false};
XErrorHandler previous = nullptr;

int on_error(Display *d, XErrorEvent *e) {
  if (asking) return 0;
  bool ours = window != 0 && e->resourceid == window &&
              (e->error_code == BadWindow || e->error_code == BadDrawable);
  if (ours || gone) {
    // Asking after the window, or drawing in it, once it is gone.
    gone = true;
    return 0;
  }
  return previous != nullptr ? previous(d, e) : 0;
}

int on_io_error(Display *d) {
  if (d != display) {
    // SDL's second connection to the server, used only to wake the wait:
    // nothing can be ended in order from here.
    std::fprintf(stderr, "quaffomat: lost the connection to the display\n");
    std::exit(1);
  }
  if (!lost.exchange(true))
    std::fprintf(stderr, "quaffomat: lost the connection to the display; switching off\n");
  gone = true;
  return 0;
}

// Returning lets the program go on: Xlib calls on the lost connection fail
// quietly from then on, and the window asks none. Xlib, expecting the process
// to end here, has locked the display for this thread and keeps it locked:
// the other thread's next call (the events read while a picture is sent, or
// a picture sent while the events are read) would wait for it for good, so
// the lock is given back. A loss met again while giving it back comes here
// again and just returns.
void on_io_exit(Display *d, void *) {
  thread_local bool unlocking = false;
  if (unlocking) return;
  unlocking = true;
  XUnlockDisplay(d);
  unlocking = false;
}

// The window a window manager names as its own on the root window, and
// names again on itself; 0 when there is none, or it is a stale one left by a
// manager that has gone (the request then fails, its error met before the
// call returns).
::Window checked_window(::Window of, Atom check) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  asking = true;
  int status = XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type, &format,
                                  &count, &after, &data);
  asking = false;
  ::Window named = 0;
  if (status == Success && type == XA_WINDOW && format == 32 && count == 1)
    named = *reinterpret_cast<::Window *>(data);
  if (data != nullptr) XFree(data);
  return named;
}

bool window_manager_runs() {
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  ::Window own = checked_window(DefaultRootWindow(display), check);
  return own != 0 && checked_window(own, check) == own;
}

}  // namespace

void x11_catch_errors() {
  if (previous == nullptr) previous = XSetErrorHandler(on_error);
}

void x11_watch(SDL_Window *w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(w, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  display = info.info.x11.display;
  window = info.info.x11.window;
  lost = gone = false;
  XSetIOErrorHandler(on_io_error);
  XSetIOErrorExitHandler(display, on_io_exit, nullptr);
}

void x11_check_window() {
  if (display == nullptr || lost) return;
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
}

bool x11_unmanaged() { return display != nullptr && !lost && !gone && !window_manager_runs(); }

bool x11_display_lost() { return lost; }

bool x11_window_gone() { return gone; }

}  // namespace plat::detail
