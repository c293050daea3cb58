#include "host/sdl/sdl_identity.h"

#include <SDL.h>

#include <cstdlib>

void NameSdlApp() {
  // SDL 2.26's Wayland reads its app id from the environment only.
  setenv("SDL_VIDEO_X11_WMCLASS", FALLDOWNS_APP_ID, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", FALLDOWNS_APP_ID, 0);
  SDL_SetHint(SDL_HINT_APP_NAME, "FALLDOWNS");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "FALLDOWNS");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Speaker");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "game");
  // SDL 2.26 has no hint for the icon: PulseAudio's library and PipeWire's
  // read it from these.
  setenv("PULSE_PROP_application.icon_name", "falldowns", 0);
  setenv("PIPEWIRE_PROPS", "{ application.icon_name = falldowns }", 0);
}
