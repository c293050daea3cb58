// On Windows the window's class and the sound's stream take their names
// from SDL's hints alone: no X11 class, Wayland app id or sound server
// properties to set.
#include <SDL.h>

#include "host/sdl/sdl_identity.h"

void NameSdlApp() {
  SDL_SetHint(SDL_HINT_APP_NAME, "FALLDOWNS");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "FALLDOWNS");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Speaker");
}
