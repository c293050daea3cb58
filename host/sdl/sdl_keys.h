// The window's key events to the PC keyboard the game was made for
// (pc_keyboard.h). SDL's scan codes are the USB usages the keyboard takes
// as positions; its key codes give the letter a key types.
#pragma once

#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_scancode.h>

#include "host/pc_keyboard.h"

static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_NONUSHASH == 0x32 &&
                  SDL_SCANCODE_KP_ENTER == 0x58 && SDL_SCANCODE_PAUSE == kPausePosition &&
                  SDL_SCANCODE_PRINTSCREEN == kPrintScreenPosition &&
                  SDL_SCANCODE_INTERNATIONAL3 == 0x89 && SDL_SCANCODE_RGUI == 0xE7,
              "SDL's scan codes are USB usages");

using SdlKeyBytes = KeyBytes;

class SdlKeyboard {
 public:
  explicit SdlKeyboard(bool by_letter = false) : keyboard_(by_letter) {}

  // A key at `scancode` that types `key`.
  SdlKeyBytes Event(SDL_Scancode scancode, SDL_Keycode key, bool down, bool repeat, bool alt_held) {
    if (!OnThePcKeyboard(scancode)) return {};
    const char letter = key >= SDLK_a && key <= SDLK_z ? char(key) : 0;
    return keyboard_.Event(KeyPosition(scancode), letter, down, repeat, alt_held, false);
  }

  // The key at `scancode`, by its position.
  SdlKeyBytes Event(SDL_Scancode scancode, bool down, bool repeat, bool alt_held) {
    if (!OnThePcKeyboard(scancode)) return {};
    return keyboard_.Event(KeyPosition(scancode), down, repeat, alt_held);
  }

 private:
  // Positions past 255 are keys no PC keyboard has (media keys and such).
  static bool OnThePcKeyboard(SDL_Scancode scancode) { return scancode > 0 && scancode < 256; }

  PcKeyboard keyboard_;
};
