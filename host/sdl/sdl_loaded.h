// Xlib and the Wayland client library are reached through the copies SDL
// loaded: the game links neither, and runs where either is missing.
// Systems with dlopen only.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

// `name` in the already loaded `library`; null where SDL loaded no such
// library or it has no such function. SDL keeps its own reference to the
// library for as long as the display is open.
template <typename Function>
Function LoadedFunction(const char* library, const char* name) {
  void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return nullptr;
  const auto function = reinterpret_cast<Function>(dlsym(handle, name));
  dlclose(handle);
  return function;
}

#if defined(SDL_VIDEO_DRIVER_X11)
template <typename Function>
Function XlibFunction(const char* name) {
  return LoadedFunction<Function>("libX11.so.6", name);
}

// The X display `window` is on; null when it is on another kind.
inline Display* X11DisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}
#endif
