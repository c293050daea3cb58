// The page's key events to what a PC keyboard sends, as the window does:
// KeyboardEvent.code names a key's position, as a scan code does, and
// becomes set-1 bytes (0xE0 ahead of the extended keys, the Pause key's
// 0xE1 sequence); letters go by the letter they type (KeyboardEvent.key),
// placed where the game's own keyboard has them. Also the names of the
// headless host's script, for the page's other ways in (touch, gamepad).
// Kept free of the browser for the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "host/key_names.h"
#include "machine/keyboard.h"

struct WebKeyPosition {
  const char* code;  // KeyboardEvent.code
  uint8_t make;
  bool extended;
};

// clang-format off
inline constexpr WebKeyPosition kWebKeyPositions[] = {
  {"Escape", 0x01, false},
  {"Digit1", 0x02, false}, {"Digit2", 0x03, false}, {"Digit3", 0x04, false},
  {"Digit4", 0x05, false}, {"Digit5", 0x06, false}, {"Digit6", 0x07, false},
  {"Digit7", 0x08, false}, {"Digit8", 0x09, false}, {"Digit9", 0x0A, false},
  {"Digit0", 0x0B, false}, {"Minus", 0x0C, false}, {"Equal", 0x0D, false},
  {"Backspace", 0x0E, false}, {"Tab", 0x0F, false},
  {"KeyQ", 0x10, false}, {"KeyW", 0x11, false}, {"KeyE", 0x12, false}, {"KeyR", 0x13, false},
  {"KeyT", 0x14, false}, {"KeyY", 0x15, false}, {"KeyU", 0x16, false}, {"KeyI", 0x17, false},
  {"KeyO", 0x18, false}, {"KeyP", 0x19, false},
  {"BracketLeft", 0x1A, false}, {"BracketRight", 0x1B, false}, {"Enter", 0x1C, false},
  {"ControlLeft", 0x1D, false},
  {"KeyA", 0x1E, false}, {"KeyS", 0x1F, false}, {"KeyD", 0x20, false}, {"KeyF", 0x21, false},
  {"KeyG", 0x22, false}, {"KeyH", 0x23, false}, {"KeyJ", 0x24, false}, {"KeyK", 0x25, false},
  {"KeyL", 0x26, false},
  {"Semicolon", 0x27, false}, {"Quote", 0x28, false}, {"Backquote", 0x29, false},
  {"ShiftLeft", 0x2A, false}, {"Backslash", 0x2B, false},
  {"KeyZ", 0x2C, false}, {"KeyX", 0x2D, false}, {"KeyC", 0x2E, false}, {"KeyV", 0x2F, false},
  {"KeyB", 0x30, false}, {"KeyN", 0x31, false}, {"KeyM", 0x32, false},
  {"Comma", 0x33, false}, {"Period", 0x34, false}, {"Slash", 0x35, false},
  {"ShiftRight", 0x36, false}, {"NumpadMultiply", 0x37, false}, {"AltLeft", 0x38, false},
  {"Space", 0x39, false}, {"CapsLock", 0x3A, false},
  {"F1", 0x3B, false}, {"F2", 0x3C, false}, {"F3", 0x3D, false}, {"F4", 0x3E, false},
  {"F5", 0x3F, false}, {"F6", 0x40, false}, {"F7", 0x41, false}, {"F8", 0x42, false},
  {"F9", 0x43, false}, {"F10", 0x44, false},
  {"NumLock", 0x45, false}, {"ScrollLock", 0x46, false},
  {"Numpad7", 0x47, false}, {"Numpad8", 0x48, false}, {"Numpad9", 0x49, false},
  {"NumpadSubtract", 0x4A, false},
  {"Numpad4", 0x4B, false}, {"Numpad5", 0x4C, false}, {"Numpad6", 0x4D, false},
  {"NumpadAdd", 0x4E, false},
  {"Numpad1", 0x4F, false}, {"Numpad2", 0x50, false}, {"Numpad3", 0x51, false},
  {"Numpad0", 0x52, false}, {"NumpadDecimal", 0x53, false},
  {"IntlBackslash", 0x56, false}, {"F11", 0x57, false}, {"F12", 0x58, false},
  {"IntlRo", 0x73, false}, {"IntlYen", 0x7D, false},

  // The grey keys that doubled keypad keys on the enhanced keyboard.
  {"NumpadEnter", 0x1C, true}, {"ControlRight", 0x1D, true}, {"NumpadDivide", 0x35, true},
  {"AltRight", 0x38, true},
  {"Home", 0x47, true}, {"ArrowUp", 0x48, true}, {"PageUp", 0x49, true},
  {"ArrowLeft", 0x4B, true}, {"ArrowRight", 0x4D, true},
  {"End", 0x4F, true}, {"ArrowDown", 0x50, true}, {"PageDown", 0x51, true},
  {"Insert", 0x52, true}, {"Delete", 0x53, true},
  {"MetaLeft", 0x5B, true}, {"MetaRight", 0x5C, true}, {"ContextMenu", 0x5D, true},

  // Sent whole as their own sequences.
  {"Pause", 0, false}, {"PrintScreen", 0, false},
};
// clang-format on

constexpr int kWebKeyCount = int(sizeof kWebKeyPositions / sizeof kWebKeyPositions[0]);

// The index of the key at KeyboardEvent.code `code`, -1 for none we know.
inline int WebKeyIndex(std::string_view code) {
  for (int i = 0; i < kWebKeyCount; ++i)
    if (code == kWebKeyPositions[i].code) return i;
  return -1;
}

// Where the game's keyboard has the letter that `key` (KeyboardEvent.key)
// types, as the index of the US key in that place: its letters sit as on a
// US keyboard but for Q and A, and W and Z, which change places, and M,
// which sits right of L. So the quit key, 0x1E, is the one that types Q.
// -1 for a key that types no letter a to z.
inline int WebLetterIndex(std::string_view key) {
  if (key.size() != 1) return -1;
  char letter = key[0];
  if (letter >= 'A' && letter <= 'Z') letter = char(letter - 'A' + 'a');
  if (letter < 'a' || letter > 'z') return -1;
  switch (letter) {
    case 'q':
      return WebKeyIndex("KeyA");
    case 'a':
      return WebKeyIndex("KeyQ");
    case 'w':
      return WebKeyIndex("KeyZ");
    case 'z':
      return WebKeyIndex("KeyW");
    case 'm':
      return WebKeyIndex("Semicolon");
  }
  const char code[] = {'K', 'e', 'y', char(letter - 'a' + 'A'), 0};
  return WebKeyIndex(code);
}

// A key by the headless script's name (Esc E H C S A Q F9 Left Right Up
// Down Space Enter, other letters and digits, F1 to F12): letters by their
// position on a US keyboard, as the script has them. -1 for none, and for
// the script's bare make codes (0x1E): the page names keys, never codes.
inline int WebNamedKeyIndex(std::string_view name) {
  if (name.size() > 1 && name[0] == '0') return -1;
  const std::optional<Key> key = KeyFromName(name);
  if (!key) return -1;
  for (int i = 0; i < kWebKeyCount; ++i)
    if (kWebKeyPositions[i].make == key->make && kWebKeyPositions[i].extended == key->extended)
      return i;
  return -1;
}

// What one key event of the page becomes.
struct WebKeyBytes {
  uint8_t bytes[6];
  int count;
  bool toggle_fullscreen;
  // The page keeps the event from the browser: the key is one the game
  // reads, or a fullscreen key. Everything else, and every key with Ctrl
  // or a system key held, stays the browser's too, so its shortcuts work.
  bool taken;
};

// Turns the page's key events into keyboard bytes, keeping Alt+Enter and
// F11 for the page itself: neither their press nor their release reaches
// the game.
class WebKeyboard {
 public:
  // Letters by the letter they type when `by_letter`, every other key by
  // its position.
  explicit WebKeyboard(bool by_letter = true) : by_letter_(by_letter) {}

  // A key at `code` that types `key`. It is let go where it was pressed,
  // even should the layout change while it is held.
  WebKeyBytes Event(std::string_view code, std::string_view key, bool down, bool repeat,
                    bool alt_held, bool shortcut_held) {
    const int index = WebKeyIndex(code);
    if (index < 0) return {{}, 0, false, false};
    int& placed = placed_[index];
    if ((down && !repeat) || placed == 0) {
      const int letter = by_letter_ ? WebLetterIndex(key) : -1;
      placed = (letter >= 0 ? letter : index) + 1;
    }
    const int position = placed - 1;
    if (!down) placed = 0;
    WebKeyBytes out = Event(position, down, repeat, alt_held);
    if (out.count > 0) out.taken = out.taken && !shortcut_held && !alt_held;
    return out;
  }

  // The key at table index `index`, by its position.
  WebKeyBytes Event(int index, bool down, bool repeat, bool alt_held) {
    WebKeyBytes out = {{}, 0, false, false};
    if (index < 0 || index >= kWebKeyCount) return out;
    const WebKeyPosition& key = kWebKeyPositions[index];
    const std::string_view code = key.code;
    const bool hotkey = code == "F11" || (code == "Enter" && alt_held);
    if (down && !repeat && hotkey) {
      out.toggle_fullscreen = true;
      out.taken = true;
      kept_[index] = true;
      return out;
    }
    if (kept_[index]) {
      if (!down) kept_[index] = false;
      out.taken = true;
      return out;
    }
    // A key the game never saw go down, as it went down elsewhere or was
    // let go when the page lost the keyboard, sends no release.
    if (!down && !held_[index]) return out;
    held_[index] = down;
    if (code == "Pause") {
      // Sent whole on press; the key sends nothing on release or repeat.
      if (down && !repeat) {
        static constexpr uint8_t kPause[6] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
        for (uint8_t byte : kPause) out.bytes[out.count++] = byte;
      }
      return out;
    }
    if (code == "PrintScreen") {
      // Print Screen comes wrapped in a fake left Shift.
      static constexpr uint8_t kMake[4] = {0xE0, 0x2A, 0xE0, 0x37};
      static constexpr uint8_t kBreak[4] = {0xE0, 0xB7, 0xE0, 0xAA};
      for (uint8_t byte : down ? kMake : kBreak) out.bytes[out.count++] = byte;
      return out;
    }
    if (key.extended) out.bytes[out.count++] = 0xE0;
    out.bytes[out.count++] = down ? key.make : uint8_t(key.make | 0x80);
    out.taken = GameReads(key.make);
    return out;
  }

  // Every key still held, let go: the page lost the keyboard, and will not
  // hear their releases. Calls `send` with each key's bytes.
  template <typename Send>
  void ReleaseAll(Send send) {
    for (int i = 0; i < kWebKeyCount; ++i) {
      placed_[i] = 0;
      if (!held_[i]) continue;
      const WebKeyBytes out = Event(i, false, false, false);
      if (out.count > 0) send(out);
    }
  }

 private:
  // The keys the game looks at: Esc, E, the quit key, S, H, C, F9 and the
  // arrows, wherever they come from (the keypad's 4 and 6 send the same
  // codes as the grey arrows, without the 0xE0).
  static bool GameReads(uint8_t make) {
    for (uint8_t code :
         {kScanEsc, kScanE, kScanQuit, kScanS, kScanH, kScanC, kScanF9, kScanLeft, kScanRight})
      if (make == code) return true;
    return false;
  }

  bool by_letter_;
  int placed_[kWebKeyCount] = {};  // where each held key was pressed, as index + 1
  bool kept_[kWebKeyCount] = {};   // keys held for the page, not the game
  bool held_[kWebKeyCount] = {};   // positions the game has seen go down
};
