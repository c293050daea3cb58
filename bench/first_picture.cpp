// first_picture R G B -- PROGRAM [ARGS...]: starts PROGRAM and tells how long
// it took until the middle of a window of its own shows the colour R G B on
// the X server, as a person would first see its picture. Prints the
// program's process id and the milliseconds from exec to that moment, and
// leaves the program running. The window is the program's by _NET_WM_PID;
// the X server is polled every millisecond.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr double kTimeoutSeconds = 20;
constexpr int kTolerance = 8;  // per channel, for a server of fewer bits

double Seconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool Number(const char* text, int* value) {
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || number < 0 || number > 255) return false;
  *value = int(number);
  return true;
}

// The process id a window's client gave it, or 0.
long WindowPid(Display* display, Window window, Atom pid_atom) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data && count == 1 && format == 32) {
    pid = *reinterpret_cast<long*>(data);
  }
  if (data) XFree(data);
  return pid;
}

// True when a shown top-level window of `pid` has the colour in its middle.
bool Shows(Display* display, Atom pid_atom, long pid, const int rgb[3]) {
  Window root_return, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count))
    return false;
  bool shown = false;
  for (unsigned int i = 0; i < count && !shown; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable || attributes.width < 2 || attributes.height < 2)
      continue;
    if (WindowPid(display, children[i], pid_atom) != pid) continue;
    XImage* image = XGetImage(display, children[i], attributes.width / 2, attributes.height / 2, 1,
                              1, AllPlanes, ZPixmap);
    if (!image) continue;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    XColor colour;
    colour.pixel = pixel;
    XQueryColor(display, attributes.colormap, &colour);
    const int got[3] = {colour.red >> 8, colour.green >> 8, colour.blue >> 8};
    shown = true;
    for (int c = 0; c < 3; ++c) shown = shown && std::abs(got[c] - rgb[c]) <= kTolerance;
  }
  if (children) XFree(children);
  return shown;
}

// A window that closed between the query and the look is no error.
int IgnoreError(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rgb[3];
  if (argc < 6 || !Number(argv[1], &rgb[0]) || !Number(argv[2], &rgb[1]) ||
      !Number(argv[3], &rgb[2]) || std::strcmp(argv[4], "--") != 0) {
    std::fprintf(stderr, "usage: first_picture R G B -- PROGRAM [ARGS...]\n");
    return 64;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "first_picture: cannot open display\n");
    return 69;
  }
  XSetErrorHandler(IgnoreError);
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);

  const double start = Seconds();
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "first_picture: cannot start a process: %s\n", std::strerror(errno));
    return 71;
  }
  if (child == 0) {
    close(ConnectionNumber(display));
    execvp(argv[5], argv + 5);
    std::fprintf(stderr, "first_picture: cannot run %s: %s\n", argv[5], std::strerror(errno));
    _exit(127);
  }
  while (!Shows(display, pid_atom, child, rgb)) {
    if (Seconds() - start > kTimeoutSeconds) {
      std::fprintf(stderr, "first_picture: %s showed no such picture within %.0f s\n", argv[5],
                   kTimeoutSeconds);
      kill(child, SIGKILL);
      return 1;
    }
    if (waitpid(child, nullptr, WNOHANG) == child) {
      std::fprintf(stderr, "first_picture: %s ended before its picture showed\n", argv[5]);
      return 1;
    }
    usleep(1000);
  }
  std::printf("%d %.1f\n", int(child), (Seconds() - start) * 1000);
  XCloseDisplay(display);
  return 0;
}
