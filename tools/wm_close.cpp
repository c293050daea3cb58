// wm_close WINDOW: asks an X window to close the way a window manager does,
// with a WM_DELETE_WINDOW message, rather than destroying it. The window
// tests use it to close the game as a person would. WINDOW is an X window
// id, decimal or 0x hexadecimal, as `xdotool search` prints it.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wm_close WINDOW\n");
    return 64;
  }
  char* end = nullptr;
  const unsigned long window = std::strtoul(argv[1], &end, 0);
  if (*argv[1] == '\0' || *end != '\0' || window == 0) {
    std::fprintf(stderr, "wm_close: '%s' is no window id\n", argv[1]);
    return 64;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "wm_close: cannot open display\n");
    return 69;
  }
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  if (!sent) {
    std::fprintf(stderr, "wm_close: cannot send to window %s\n", argv[1]);
    return 1;
  }
  return 0;
}
