// key_picture WINDOW PRESSES KEY [KEY...] [--area X Y W H]: the time from a
// key pressed on the X server (through XTest) to the first change of the
// window's picture there (the first XDamage report on it that touches the
// area, the whole window unless told). The keys are pressed in turn, each
// let go once its picture came or after kAnswerMs. The presses fall evenly
// over a frame of the VGA's 70.086 Hz, in a shuffled order: the picture
// can change only at a retrace, so a press's time to it is mostly where in
// the frame it fell, and presses at random points would make the median
// of 40 move by a millisecond or more from run to run. Prints one
// line a press: the steady clock's reading as the press went to the
// server, in seconds, and the milliseconds to the picture, or "-" for a
// press nothing answered.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kAnswerMs = 250;
// The frame: 800 x 449 dots at 25.175 MHz. Presses are this many frames
// apart, and a little more, so that each is let go well before the next.
constexpr double kFrameMs = 800.0 * 449 * 1000 / 25175000;
constexpr int kFramesApart = 24;

double Ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

struct Area {
  int x = 0, y = 0, w = 1 << 30, h = 1 << 30;
  bool Touches(const XRectangle& r) const {
    return r.x < x + w && x < r.x + r.width && r.y < y + h && y < r.y + r.height;
  }
};

// Waits for damage reports until `until`; true at the first touching the
// area. With until < 0 it only drains what has come.
bool Damaged(Display* display, int damage_base, const Area& area, double until) {
  for (;;) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != damage_base + XDamageNotify) continue;
      const auto& notify = reinterpret_cast<XDamageNotifyEvent&>(event);
      if (until >= 0 && area.Touches(notify.area)) return true;
    }
    const double left = until - Ms();
    if (left <= 0) return false;
    pollfd fd = {ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, int(left) + 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> keys;
  Area area;
  int presses = 0;
  if (argc >= 4) presses = std::atoi(argv[2]);
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--area") == 0 && i + 4 < argc) {
      area = {std::atoi(argv[i + 1]), std::atoi(argv[i + 2]), std::atoi(argv[i + 3]),
              std::atoi(argv[i + 4])};
      i += 4;
    } else {
      keys.push_back(argv[i]);
    }
  }
  if (argc < 4 || presses <= 0 || keys.empty()) {
    std::fprintf(stderr, "usage: key_picture WINDOW PRESSES KEY [KEY...] [--area X Y W H]\n");
    return 64;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "key_picture: cannot open display\n");
    return 69;
  }
  int damage_base, damage_error, a, b, c, d;
  if (!XDamageQueryExtension(display, &damage_base, &damage_error) ||
      !XTestQueryExtension(display, &a, &b, &c, &d)) {
    std::fprintf(stderr, "key_picture: the X server lacks XDamage or XTest\n");
    return 69;
  }
  std::vector<KeyCode> codes;
  for (const std::string& name : keys) {
    const KeySym sym = XStringToKeysym(name.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (!code) {
      std::fprintf(stderr, "key_picture: no key %s on this server\n", name.c_str());
      return 64;
    }
    codes.push_back(code);
  }
  // Raw rectangles: each drawing request is its own report.
  const Damage damage = XDamageCreate(display, window, XDamageReportRawRectangles);
  XSync(display, False);
  // Press i falls at the place (slot + a random part) / presses of a
  // frame, counted from the first; the slots are taken in a random order.
  std::mt19937 random(std::random_device{}());
  std::vector<double> places(size_t(presses), 0);
  std::uniform_real_distribution<double> within(0, 1);
  for (int i = 0; i < presses; ++i) places[size_t(i)] = (i + within(random)) / presses;
  std::shuffle(places.begin(), places.end(), random);
  double frame = Ms() + kFrameMs;  // the start of the frame the next press falls in
  for (int i = 0; i < presses; ++i) {
    const KeyCode code = codes[size_t(i) % codes.size()];
    Damaged(display, damage_base, area, -1);
    // The first whole frame far enough on.
    while (frame + places[size_t(i)] * kFrameMs < Ms() + 1) frame += kFrameMs;
    const double at = frame + places[size_t(i)] * kFrameMs;
    usleep(useconds_t((at - Ms()) * 1000));
    const double pressed = Ms();
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XFlush(display);
    if (Damaged(display, damage_base, area, pressed + kAnswerMs)) {
      std::printf("%.6f %.2f\n", pressed / 1000, Ms() - pressed);
    } else {
      std::printf("%.6f -\n", pressed / 1000);
    }
    std::fflush(stdout);
    // Held for a frame or so at least, as a person holds a key.
    usleep(useconds_t(std::max(0.0, 40 - (Ms() - pressed)) * 1000));
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
    frame += kFramesApart * kFrameMs;
  }
  XDamageDestroy(display, damage);
  XCloseDisplay(display);
  return 0;
}
