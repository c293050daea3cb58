#include "host/sdl/sdl_wait.h"

#include <cstdint>

// The connection is waited on where SDL draws through X on Linux; other
// systems sleep and pump.
#if defined(__linux__) && defined(SDL_VIDEO_DRIVER_X11)
#define FALLDOWNS_WAIT_ON_X 1
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "host/sdl/sdl_loaded.h"
#endif

#if FALLDOWNS_WAIT_ON_X

SdlEventWait::~SdlEventWait() {
  if (wake_ >= 0) close(wake_);
  if (devices_ >= 0) close(devices_);
}

bool SdlEventWait::Open(SDL_Window* window) {
  Display* display = X11DisplayOf(window);
  const auto connection = XlibFunction<int (*)(Display*)>("XConnectionNumber");
  events_queued_ = XlibFunction<int (*)(void*, int)>("XEventsQueued");
  if (!display || !connection || !events_queued_) return false;
  display_ = display;
  connection_ = connection(display);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (connection_ < 0 || wake_ < 0) return false;
  // A pad plugged in makes a device node here; without the folder (no
  // such devices at all) there is nothing to watch.
  devices_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (devices_ >= 0 &&
      inotify_add_watch(devices_, "/dev/input", IN_CREATE | IN_DELETE | IN_ATTRIB) < 0) {
    close(devices_);
    devices_ = -1;
  }
  return true;
}

SdlEventWait::Woken SdlEventWait::Wait(std::chrono::steady_clock::time_point until) {
  // Events another call read off the connection wait in Xlib's queue,
  // where the connection shows nothing of them. (QueuedAlready reads
  // nothing.)
  if (events_queued_(display_, 0) > 0) return kEvents;
  const auto left = until - std::chrono::steady_clock::now();
  if (left <= std::chrono::nanoseconds(0)) return kDeadline;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
  const timespec timeout = {time_t(ns / 1000000000), long(ns % 1000000000)};
  pollfd fds[3] = {{connection_, POLLIN, 0}, {wake_, POLLIN, 0}, {devices_, POLLIN, 0}};
  const int count = devices_ >= 0 ? 3 : 2;
  if (ppoll(fds, nfds_t(count), &timeout, nullptr) <= 0) return kDeadline;
  if (fds[1].revents) {
    uint64_t value;
    [[maybe_unused]] const ssize_t got = read(wake_, &value, sizeof value);
  }
  if (count == 3 && fds[2].revents) {
    char buffer[4096];
    while (read(devices_, buffer, sizeof buffer) > 0) {
    }
    return kPads;
  }
  return kEvents;
}

void SdlEventWait::Wake() {
  if (wake_ < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t put = write(wake_, &one, sizeof one);
}

void SdlEventWait::WakeIfQueued() {
  if (display_ && events_queued_(display_, 0) > 0) Wake();
}

#else

SdlEventWait::~SdlEventWait() = default;
bool SdlEventWait::Open(SDL_Window*) {
  return false;
}
SdlEventWait::Woken SdlEventWait::Wait(std::chrono::steady_clock::time_point) {
  return kDeadline;
}
void SdlEventWait::Wake() {}
void SdlEventWait::WakeIfQueued() {}

#endif
