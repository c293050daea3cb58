// The window's wait for what may come: the X server's connection, pads
// plugged in (the input devices' folder), and a wake-up from another of
// the program's threads, with the machine's next deadline as the timeout.
// A key wakes the machine at once, and the events are pumped only when
// there is something to read, rather than a pump a frame that mostly
// finds nothing. Where SDL does not draw through X the host sleeps and
// pumps instead (Open is false).
#pragma once

#include <SDL.h>

#include <chrono>

class SdlEventWait {
 public:
  SdlEventWait() = default;
  SdlEventWait(const SdlEventWait&) = delete;
  SdlEventWait& operator=(const SdlEventWait&) = delete;
  ~SdlEventWait();

  // Watches the connection of the window's X display. False where there is
  // none to watch.
  bool Open(SDL_Window* window);

  enum Woken { kDeadline, kEvents, kPads };
  // Waits until `until`, or less long when the server sent something (or
  // has events queued already), a device came or went, or WakeIfQueued
  // found events queued.
  Woken Wait(std::chrono::steady_clock::time_point until);
  // When Xlib holds events it has read, the next Wait (or the one under
  // way) returns kEvents: for the presenter, whose calls read what the
  // server sent. Only while the caller has the display's calls to itself.
  void WakeIfQueued();

 private:
  void Wake();

  void* display_ = nullptr;  // Xlib's Display
  int (*events_queued_)(void*, int) = nullptr;
  int connection_ = -1;
  int wake_ = -1;     // an eventfd
  int devices_ = -1;  // inotify on the input devices' folder, or -1
};
