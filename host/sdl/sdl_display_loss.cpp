#include "host/sdl/sdl_display_loss.h"

#include <atomic>

#include "host/sdl/sdl_loaded.h"

namespace {

// Set on whichever thread Xlib finds the connection gone.
std::atomic<bool> Lost = false;

#if defined(SDL_VIDEO_DRIVER_X11)
// When the connection fails Xlib calls two handlers: the program's I/O
// error handler, whose default says so and calls exit(1), then the
// display's exit handler, in place of exit(1). Both return here, which
// leaves the connection marked broken: every later Xlib call on it returns
// at once.
int OnConnectionError(Display*) {
  Lost = true;
  return 0;
}

void OnConnectionLost(Display*, void*) {
  Lost = true;
}

void WatchX11(Display* display) {
  using ErrorHandler = int (*)(Display*);
  using ExitHandler = void (*)(Display*, void*);
  // The exit handler came with libX11 1.7; an older one keeps its exit(1).
  const auto set_exit =
      XlibFunction<void (*)(Display*, ExitHandler, void*)>("XSetIOErrorExitHandler");
  const auto set_error = XlibFunction<ErrorHandler (*)(ErrorHandler)>("XSetIOErrorHandler");
  if (set_exit && set_error) {
    set_exit(display, OnConnectionLost, nullptr);
    set_error(OnConnectionError);
  }
}
#endif

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
// A Wayland connection that has failed keeps its error. SDL turns the
// failure into a quit event, which would pass for the player's own; the
// error is looked at whenever the game asks whether to quit.
wl_display* WaylandDisplay = nullptr;
int (*WaylandError)(wl_display*) = nullptr;

void WatchWayland(wl_display* display) {
  WaylandError =
      LoadedFunction<int (*)(wl_display*)>("libwayland-client.so.0", "wl_display_get_error");
  if (WaylandError) WaylandDisplay = display;
}
#endif

}  // namespace

void WatchDisplay(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return;
  switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWM_X11:
      WatchX11(info.info.x11.display);
      break;
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    case SDL_SYSWM_WAYLAND:
      WatchWayland(info.info.wl.display);
      break;
#endif
    default:
      break;
  }
}

bool DisplayLost() {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  if (!Lost && WaylandDisplay && WaylandError(WaylandDisplay) != 0) Lost = true;
#endif
  return Lost;
}
