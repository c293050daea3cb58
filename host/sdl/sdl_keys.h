// Key positions to what a PC keyboard sends for them: scan code set 1, a make
// code on press and on each typematic repeat, make | 0x80 on release, 0xE0
// ahead of both for the extended keys, and the Pause key's 0xE1 sequence.
// Letters can go by the letter they type instead, placed where the keyboard
// the game was made for has them. Kept free of the window so that the tests
// can check it alone.
#pragma once

#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_scancode.h>

#include <cstdint>

struct SdlSet1Code {
  uint8_t make;  // 0: the PC keyboard has no such key
  bool extended;
};

inline SdlSet1Code SdlScancodeToSet1(SDL_Scancode scancode) {
  struct Entry {
    SDL_Scancode scancode;
    uint8_t make;
    bool extended;
  };
  // clang-format off
  static constexpr Entry kTable[] = {
    {SDL_SCANCODE_ESCAPE,          0x01, false},
    {SDL_SCANCODE_1,               0x02, false},
    {SDL_SCANCODE_2,               0x03, false},
    {SDL_SCANCODE_3,               0x04, false},
    {SDL_SCANCODE_4,               0x05, false},
    {SDL_SCANCODE_5,               0x06, false},
    {SDL_SCANCODE_6,               0x07, false},
    {SDL_SCANCODE_7,               0x08, false},
    {SDL_SCANCODE_8,               0x09, false},
    {SDL_SCANCODE_9,               0x0A, false},
    {SDL_SCANCODE_0,               0x0B, false},
    {SDL_SCANCODE_MINUS,           0x0C, false},
    {SDL_SCANCODE_EQUALS,          0x0D, false},
    {SDL_SCANCODE_BACKSPACE,       0x0E, false},
    {SDL_SCANCODE_TAB,             0x0F, false},
    {SDL_SCANCODE_Q,               0x10, false},
    {SDL_SCANCODE_W,               0x11, false},
    {SDL_SCANCODE_E,               0x12, false},
    {SDL_SCANCODE_R,               0x13, false},
    {SDL_SCANCODE_T,               0x14, false},
    {SDL_SCANCODE_Y,               0x15, false},
    {SDL_SCANCODE_U,               0x16, false},
    {SDL_SCANCODE_I,               0x17, false},
    {SDL_SCANCODE_O,               0x18, false},
    {SDL_SCANCODE_P,               0x19, false},
    {SDL_SCANCODE_LEFTBRACKET,     0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET,    0x1B, false},
    {SDL_SCANCODE_RETURN,          0x1C, false},
    {SDL_SCANCODE_LCTRL,           0x1D, false},
    {SDL_SCANCODE_A,               0x1E, false},
    {SDL_SCANCODE_S,               0x1F, false},
    {SDL_SCANCODE_D,               0x20, false},
    {SDL_SCANCODE_F,               0x21, false},
    {SDL_SCANCODE_G,               0x22, false},
    {SDL_SCANCODE_H,               0x23, false},
    {SDL_SCANCODE_J,               0x24, false},
    {SDL_SCANCODE_K,               0x25, false},
    {SDL_SCANCODE_L,               0x26, false},
    {SDL_SCANCODE_SEMICOLON,       0x27, false},
    {SDL_SCANCODE_APOSTROPHE,      0x28, false},
    {SDL_SCANCODE_GRAVE,           0x29, false},
    {SDL_SCANCODE_LSHIFT,          0x2A, false},
    {SDL_SCANCODE_BACKSLASH,       0x2B, false},
    {SDL_SCANCODE_NONUSHASH,       0x2B, false},  // the same position on ISO boards
    {SDL_SCANCODE_Z,               0x2C, false},
    {SDL_SCANCODE_X,               0x2D, false},
    {SDL_SCANCODE_C,               0x2E, false},
    {SDL_SCANCODE_V,               0x2F, false},
    {SDL_SCANCODE_B,               0x30, false},
    {SDL_SCANCODE_N,               0x31, false},
    {SDL_SCANCODE_M,               0x32, false},
    {SDL_SCANCODE_COMMA,           0x33, false},
    {SDL_SCANCODE_PERIOD,          0x34, false},
    {SDL_SCANCODE_SLASH,           0x35, false},
    {SDL_SCANCODE_RSHIFT,          0x36, false},
    {SDL_SCANCODE_KP_MULTIPLY,     0x37, false},
    {SDL_SCANCODE_LALT,            0x38, false},
    {SDL_SCANCODE_SPACE,           0x39, false},
    {SDL_SCANCODE_CAPSLOCK,        0x3A, false},
    {SDL_SCANCODE_F1,              0x3B, false},
    {SDL_SCANCODE_F2,              0x3C, false},
    {SDL_SCANCODE_F3,              0x3D, false},
    {SDL_SCANCODE_F4,              0x3E, false},
    {SDL_SCANCODE_F5,              0x3F, false},
    {SDL_SCANCODE_F6,              0x40, false},
    {SDL_SCANCODE_F7,              0x41, false},
    {SDL_SCANCODE_F8,              0x42, false},
    {SDL_SCANCODE_F9,              0x43, false},
    {SDL_SCANCODE_F10,             0x44, false},
    {SDL_SCANCODE_NUMLOCKCLEAR,    0x45, false},
    {SDL_SCANCODE_SCROLLLOCK,      0x46, false},
    {SDL_SCANCODE_KP_7,            0x47, false},
    {SDL_SCANCODE_KP_8,            0x48, false},
    {SDL_SCANCODE_KP_9,            0x49, false},
    {SDL_SCANCODE_KP_MINUS,        0x4A, false},
    {SDL_SCANCODE_KP_4,            0x4B, false},
    {SDL_SCANCODE_KP_5,            0x4C, false},
    {SDL_SCANCODE_KP_6,            0x4D, false},
    {SDL_SCANCODE_KP_PLUS,         0x4E, false},
    {SDL_SCANCODE_KP_1,            0x4F, false},
    {SDL_SCANCODE_KP_2,            0x50, false},
    {SDL_SCANCODE_KP_3,            0x51, false},
    {SDL_SCANCODE_KP_0,            0x52, false},
    {SDL_SCANCODE_KP_PERIOD,       0x53, false},
    {SDL_SCANCODE_NONUSBACKSLASH,  0x56, false},
    {SDL_SCANCODE_F11,             0x57, false},
    {SDL_SCANCODE_F12,             0x58, false},
    {SDL_SCANCODE_INTERNATIONAL1,  0x73, false},
    {SDL_SCANCODE_INTERNATIONAL3,  0x7D, false},

    // The grey keys that doubled keypad keys on the enhanced keyboard.
    {SDL_SCANCODE_KP_ENTER,        0x1C, true},
    {SDL_SCANCODE_RCTRL,           0x1D, true},
    {SDL_SCANCODE_KP_DIVIDE,       0x35, true},
    {SDL_SCANCODE_RALT,            0x38, true},
    {SDL_SCANCODE_HOME,            0x47, true},
    {SDL_SCANCODE_UP,              0x48, true},
    {SDL_SCANCODE_PAGEUP,          0x49, true},
    {SDL_SCANCODE_LEFT,            0x4B, true},
    {SDL_SCANCODE_RIGHT,           0x4D, true},
    {SDL_SCANCODE_END,             0x4F, true},
    {SDL_SCANCODE_DOWN,            0x50, true},
    {SDL_SCANCODE_PAGEDOWN,        0x51, true},
    {SDL_SCANCODE_INSERT,          0x52, true},
    {SDL_SCANCODE_DELETE,          0x53, true},
    {SDL_SCANCODE_LGUI,            0x5B, true},
    {SDL_SCANCODE_RGUI,            0x5C, true},
    {SDL_SCANCODE_APPLICATION,     0x5D, true},
  };
  // clang-format on
  for (const Entry& entry : kTable)
    if (entry.scancode == scancode) return {entry.make, entry.extended};
  return {0, false};
}

// Where the keyboard the game was made for has the letter `key`, as the US
// key in that place: its letters sit as on a US keyboard but for Q and A,
// and W and Z, which change places, and M, which sits right of L. So the
// quit key, 0x1E, is the one that types Q. SDL_SCANCODE_UNKNOWN for a key
// that types no letter.
inline SDL_Scancode SdlLetterPosition(SDL_Keycode key) {
  switch (key) {
    case SDLK_q:
      return SDL_SCANCODE_A;
    case SDLK_a:
      return SDL_SCANCODE_Q;
    case SDLK_w:
      return SDL_SCANCODE_Z;
    case SDLK_z:
      return SDL_SCANCODE_W;
    case SDLK_m:
      return SDL_SCANCODE_SEMICOLON;
  }
  if (key < SDLK_a || key > SDLK_z) return SDL_SCANCODE_UNKNOWN;
  return SDL_Scancode(SDL_SCANCODE_A + (key - SDLK_a));
}

// What one key event of the window becomes.
struct SdlKeyBytes {
  uint8_t bytes[6];
  int count;
  bool toggle_fullscreen;
};

// Turns the window's key events into keyboard bytes, keeping Alt+Enter and
// F11 for the window itself: neither their press nor their release reaches
// the game.
class SdlKeyboard {
 public:
  // Letters by the letter they type when `by_letter`, every other key by
  // its position.
  explicit SdlKeyboard(bool by_letter = false) : by_letter_(by_letter) {}

  // A key at `scancode` that types `key`. It is let go where it was
  // pressed, even should the layout change while it is held.
  SdlKeyBytes Event(SDL_Scancode scancode, SDL_Keycode key, bool down, bool repeat, bool alt_held) {
    const int index = scancode;
    if (index <= 0 || index >= SDL_NUM_SCANCODES) return {{}, 0, false};
    SDL_Scancode& placed = placed_[index];
    if ((down && !repeat) || placed == SDL_SCANCODE_UNKNOWN) {
      const SDL_Scancode letter = by_letter_ ? SdlLetterPosition(key) : SDL_SCANCODE_UNKNOWN;
      placed = letter != SDL_SCANCODE_UNKNOWN ? letter : scancode;
    }
    const SDL_Scancode position = placed;
    if (!down) placed = SDL_SCANCODE_UNKNOWN;
    return Event(position, down, repeat, alt_held);
  }

  // The key at `scancode`, by its position.
  SdlKeyBytes Event(SDL_Scancode scancode, bool down, bool repeat, bool alt_held) {
    SdlKeyBytes out = {{}, 0, false};
    const int index = scancode;
    if (index <= 0 || index >= SDL_NUM_SCANCODES) return out;
    const bool hotkey =
        scancode == SDL_SCANCODE_F11 || (scancode == SDL_SCANCODE_RETURN && alt_held);
    if (down && !repeat && hotkey) {
      out.toggle_fullscreen = true;
      kept_[index] = true;
      return out;
    }
    if (kept_[index]) {
      if (!down) kept_[index] = false;
      return out;
    }
    if (scancode == SDL_SCANCODE_PAUSE) {
      // Sent whole on press; the key sends nothing on release or repeat.
      if (down && !repeat) {
        static constexpr uint8_t kPause[6] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
        for (uint8_t byte : kPause) out.bytes[out.count++] = byte;
      }
      return out;
    }
    if (scancode == SDL_SCANCODE_PRINTSCREEN) {
      // Print Screen comes wrapped in a fake left Shift.
      static constexpr uint8_t kMake[4] = {0xE0, 0x2A, 0xE0, 0x37};
      static constexpr uint8_t kBreak[4] = {0xE0, 0xB7, 0xE0, 0xAA};
      for (uint8_t byte : down ? kMake : kBreak) out.bytes[out.count++] = byte;
      return out;
    }
    const SdlSet1Code code = SdlScancodeToSet1(scancode);
    if (code.make == 0) return out;
    if (code.extended) out.bytes[out.count++] = 0xE0;
    out.bytes[out.count++] = down ? code.make : uint8_t(code.make | 0x80);
    return out;
  }

 private:
  bool by_letter_;
  SDL_Scancode placed_[SDL_NUM_SCANCODES] = {};  // where each held key was pressed
  bool kept_[SDL_NUM_SCANCODES] = {};            // keys held for the window, not the game
};
