// Key positions to what a PC keyboard sends for them: scan code set 1, a make
// code on press and on each typematic repeat, make | 0x80 on release, 0xE0
// ahead of both for the extended keys, and the Pause key's 0xE1 sequence.
// Kept free of the window so that the tests can check it alone.
#pragma once

#include <SDL2/SDL_scancode.h>

#include <cstdint>

// What the table yields for one position: a make code below 0x80, so that bit 7 is free to mark a
// release, and whether 0xE0 goes ahead of it.
struct SdlSet1Code {
  uint8_t make;  // 0: the PC keyboard has no such key
  bool extended;
};

// Looks the key up by its position, not by the letter it types, so the player's layout plays no
// part. Pause and Print Screen have no case here, because one code with an optional prefix cannot
// describe them; SdlKeyboard::Event answers those two before it calls this.
inline SdlSet1Code SdlScancodeToSet1(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
      return {0x01, false};
    case SDL_SCANCODE_1:
      return {0x02, false};
    case SDL_SCANCODE_2:
      return {0x03, false};
    case SDL_SCANCODE_3:
      return {0x04, false};
    case SDL_SCANCODE_4:
      return {0x05, false};
    case SDL_SCANCODE_5:
      return {0x06, false};
    case SDL_SCANCODE_6:
      return {0x07, false};
    case SDL_SCANCODE_7:
      return {0x08, false};
    case SDL_SCANCODE_8:
      return {0x09, false};
    case SDL_SCANCODE_9:
      return {0x0A, false};
    case SDL_SCANCODE_0:
      return {0x0B, false};
    case SDL_SCANCODE_MINUS:
      return {0x0C, false};
    case SDL_SCANCODE_EQUALS:
      return {0x0D, false};
    case SDL_SCANCODE_BACKSPACE:
      return {0x0E, false};
    case SDL_SCANCODE_TAB:
      return {0x0F, false};
    case SDL_SCANCODE_Q:
      return {0x10, false};
    case SDL_SCANCODE_W:
      return {0x11, false};
    case SDL_SCANCODE_E:
      return {0x12, false};
    case SDL_SCANCODE_R:
      return {0x13, false};
    case SDL_SCANCODE_T:
      return {0x14, false};
    case SDL_SCANCODE_Y:
      return {0x15, false};
    case SDL_SCANCODE_U:
      return {0x16, false};
    case SDL_SCANCODE_I:
      return {0x17, false};
    case SDL_SCANCODE_O:
      return {0x18, false};
    case SDL_SCANCODE_P:
      return {0x19, false};
    case SDL_SCANCODE_LEFTBRACKET:
      return {0x1A, false};
    case SDL_SCANCODE_RIGHTBRACKET:
      return {0x1B, false};
    case SDL_SCANCODE_RETURN:
      return {0x1C, false};
    case SDL_SCANCODE_LCTRL:
      return {0x1D, false};
    case SDL_SCANCODE_A:
      return {0x1E, false};
    case SDL_SCANCODE_S:
      return {0x1F, false};
    case SDL_SCANCODE_D:
      return {0x20, false};
    case SDL_SCANCODE_F:
      return {0x21, false};
    case SDL_SCANCODE_G:
      return {0x22, false};
    case SDL_SCANCODE_H:
      return {0x23, false};
    case SDL_SCANCODE_J:
      return {0x24, false};
    case SDL_SCANCODE_K:
      return {0x25, false};
    case SDL_SCANCODE_L:
      return {0x26, false};
    case SDL_SCANCODE_SEMICOLON:
      return {0x27, false};
    case SDL_SCANCODE_APOSTROPHE:
      return {0x28, false};
    case SDL_SCANCODE_GRAVE:
      return {0x29, false};
    case SDL_SCANCODE_LSHIFT:
      return {0x2A, false};
    case SDL_SCANCODE_BACKSLASH:
      return {0x2B, false};
    case SDL_SCANCODE_NONUSHASH:
      return {0x2B, false};  // the same position on ISO boards
    case SDL_SCANCODE_Z:
      return {0x2C, false};
    case SDL_SCANCODE_X:
      return {0x2D, false};
    case SDL_SCANCODE_C:
      return {0x2E, false};
    case SDL_SCANCODE_V:
      return {0x2F, false};
    case SDL_SCANCODE_B:
      return {0x30, false};
    case SDL_SCANCODE_N:
      return {0x31, false};
    case SDL_SCANCODE_M:
      return {0x32, false};
    case SDL_SCANCODE_COMMA:
      return {0x33, false};
    case SDL_SCANCODE_PERIOD:
      return {0x34, false};
    case SDL_SCANCODE_SLASH:
      return {0x35, false};
    case SDL_SCANCODE_RSHIFT:
      return {0x36, false};
    case SDL_SCANCODE_KP_MULTIPLY:
      return {0x37, false};
    case SDL_SCANCODE_LALT:
      return {0x38, false};
    case SDL_SCANCODE_SPACE:
      return {0x39, false};
    case SDL_SCANCODE_CAPSLOCK:
      return {0x3A, false};
    case SDL_SCANCODE_F1:
      return {0x3B, false};
    case SDL_SCANCODE_F2:
      return {0x3C, false};
    case SDL_SCANCODE_F3:
      return {0x3D, false};
    case SDL_SCANCODE_F4:
      return {0x3E, false};
    case SDL_SCANCODE_F5:
      return {0x3F, false};
    case SDL_SCANCODE_F6:
      return {0x40, false};
    case SDL_SCANCODE_F7:
      return {0x41, false};
    case SDL_SCANCODE_F8:
      return {0x42, false};
    case SDL_SCANCODE_F9:
      return {0x43, false};
    case SDL_SCANCODE_F10:
      return {0x44, false};
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return {0x45, false};
    case SDL_SCANCODE_SCROLLLOCK:
      return {0x46, false};
    case SDL_SCANCODE_KP_7:
      return {0x47, false};
    case SDL_SCANCODE_KP_8:
      return {0x48, false};
    case SDL_SCANCODE_KP_9:
      return {0x49, false};
    case SDL_SCANCODE_KP_MINUS:
      return {0x4A, false};
    case SDL_SCANCODE_KP_4:
      return {0x4B, false};
    case SDL_SCANCODE_KP_5:
      return {0x4C, false};
    case SDL_SCANCODE_KP_6:
      return {0x4D, false};
    case SDL_SCANCODE_KP_PLUS:
      return {0x4E, false};
    case SDL_SCANCODE_KP_1:
      return {0x4F, false};
    case SDL_SCANCODE_KP_2:
      return {0x50, false};
    case SDL_SCANCODE_KP_3:
      return {0x51, false};
    case SDL_SCANCODE_KP_0:
      return {0x52, false};
    case SDL_SCANCODE_KP_PERIOD:
      return {0x53, false};
    case SDL_SCANCODE_NONUSBACKSLASH:
      return {0x56, false};
    case SDL_SCANCODE_F11:
      return {0x57, false};
    case SDL_SCANCODE_F12:
      return {0x58, false};
    case SDL_SCANCODE_INTERNATIONAL1:
      return {0x73, false};
    case SDL_SCANCODE_INTERNATIONAL3:
      return {0x7D, false};

    // The grey keys that doubled keypad keys on the enhanced keyboard.
    case SDL_SCANCODE_KP_ENTER:
      return {0x1C, true};
    case SDL_SCANCODE_RCTRL:
      return {0x1D, true};
    case SDL_SCANCODE_KP_DIVIDE:
      return {0x35, true};
    case SDL_SCANCODE_RALT:
      return {0x38, true};
    // From here to Delete the codes repeat those of the keypad, and the prefix alone tells the
    // keys apart: keypad 7 sends 0x47, Home sends 0xE0 0x47.
    case SDL_SCANCODE_HOME:
      return {0x47, true};
    case SDL_SCANCODE_UP:
      return {0x48, true};
    case SDL_SCANCODE_PAGEUP:
      return {0x49, true};
    case SDL_SCANCODE_LEFT:
      return {0x4B, true};
    case SDL_SCANCODE_RIGHT:
      return {0x4D, true};
    case SDL_SCANCODE_END:
      return {0x4F, true};
    case SDL_SCANCODE_DOWN:
      return {0x50, true};
    case SDL_SCANCODE_PAGEDOWN:
      return {0x51, true};
    case SDL_SCANCODE_INSERT:
      return {0x52, true};
    case SDL_SCANCODE_DELETE:
      return {0x53, true};
    case SDL_SCANCODE_LGUI:
      return {0x5B, true};
    case SDL_SCANCODE_RGUI:
      return {0x5C, true};
    case SDL_SCANCODE_APPLICATION:
      return {0x5D, true};
    // A make of 0 tells Event to send nothing, so a position without a case is dropped in silence.
    default:
      return {0, false};
  }
}

// What one key event of the window becomes.
struct SdlKeyBytes {
  // Room for the longest sequence, the six bytes of Pause; only the first `count` are to be sent,
  // in order.
  uint8_t bytes[6];
  // 0 when the event gives the game nothing: an unmapped key, a key kept for the window, or the
  // release or repeat of Pause.
  int count;
  // Set only on the first press of a hotkey, and then with no bytes; the caller does the
  // switching.
  bool toggle_fullscreen;
};

// Turns the window's key events into keyboard bytes, keeping Alt+Enter and
// F11 for the window itself: neither their press nor their release reaches
// the game.
class SdlKeyboard {
 public:
  // Tries the cases from the most special to the plainest: window hotkeys, keys still kept from a
  // hotkey, Pause, Print Screen, then the table. The order matters, as each case returns before
  // the next can see the key. The only state carried between calls is kept_.
  SdlKeyBytes Event(SDL_Scancode scancode, bool down, bool repeat, bool alt_held) {
    SdlKeyBytes out = {{}, 0, false};
    const int index = scancode;
    // The index subscripts kept_ below, so it must be inside the array; 0 is SDL's unknown key.
    if (index <= 0 || index >= SDL_NUM_SCANCODES) return out;
    const bool hotkey =
        scancode == SDL_SCANCODE_F11 || (scancode == SDL_SCANCODE_RETURN && alt_held);
    // Repeats are left out, or holding the keys would flip the window back and forth. Only a fresh
    // press marks the key as kept.
    if (down && !repeat && hotkey) {
      out.toggle_fullscreen = true;
      kept_[index] = true;
      return out;
    }
    // Goes by the mark rather than by Alt, which may have changed since the press. With Alt+Enter
    // pressed and Alt let go first, the release of Enter no longer looks like a hotkey but is
    // still swallowed here. The other way round, an Enter pressed without Alt has no mark, so its
    // release reaches the game even if Alt is down by then, and the key does not stick.
    if (kept_[index]) {
      if (!down) kept_[index] = false;
      return out;
    }
    if (scancode == SDL_SCANCODE_PAUSE) {
      // Sent whole on press; the key sends nothing on release or repeat.
      if (down && !repeat) {
        // Two groups, each led by 0xE1: 0x1D 0x45, then the same codes with the release bit set,
        // 0x9D 0xC5. The press thus carries its own release.
        static constexpr uint8_t kPause[6] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
        for (uint8_t byte : kPause) out.bytes[out.count++] = byte;
      }
      return out;
    }
    if (scancode == SDL_SCANCODE_PRINTSCREEN) {
      // Print Screen comes wrapped in a fake left Shift.
      static constexpr uint8_t kMake[4] = {0xE0, 0x2A, 0xE0, 0x37};
      // The make sequence undone in reverse: the key goes up first (0x37 | 0x80 = 0xB7), then the
      // shift (0x2A | 0x80 = 0xAA).
      static constexpr uint8_t kBreak[4] = {0xE0, 0xB7, 0xE0, 0xAA};
      // Both arrays need the same length, or the conditional could not give the loop one array.
      // Repeats are not filtered, so each sends the whole make sequence again.
      for (uint8_t byte : down ? kMake : kBreak) out.bytes[out.count++] = byte;
      return out;
    }
    const SdlSet1Code code = SdlScancodeToSet1(scancode);
    if (code.make == 0) return out;
    // The prefix goes ahead of the release as well as the press: the right arrow sends 0xE0 0x4D
    // going down and 0xE0 0xCD coming up.
    if (code.extended) out.bytes[out.count++] = 0xE0;
    out.bytes[out.count++] = down ? code.make : uint8_t(code.make | 0x80);
    return out;
  }

 private:
  // Indexed by scan code; set by a hotkey's press and cleared by that same key's release.
  bool kept_[SDL_NUM_SCANCODES] = {};  // keys held for the window, not the game
};
