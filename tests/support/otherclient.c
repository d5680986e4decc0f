/* What another X client can do to the machine's window:
 *   otherclient close WINDOW     send what a window manager's close button
 *                                sends: WM_DELETE_WINDOW
 *   otherclient destroy WINDOW   destroy it
 * Exit status 1 when the display or the words are not right. */
#include <X11/Xlib.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
  if (argc != 3) return 1;
  Display *d = XOpenDisplay(NULL);
  if (d == NULL) return 1;
  Window w = strtoul(argv[2], NULL, 0);
  if (strcmp(argv[1], "close") == 0) {
    XEvent e = {0};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
  } else if (strcmp(argv[1], "destroy") == 0) {
    XDestroyWindow(d, w);
  } else {
    XCloseDisplay(d);
    return 1;
  }
  XCloseDisplay(d);
  return 0;
}
