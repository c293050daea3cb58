// The page's key events to the PC keyboard the game was made for
// (pc_keyboard.h), as the window's: KeyboardEvent.code names a key's
// position, KeyboardEvent.key the letter it types. Also the names of the
// headless host's script, for the page's other ways in (touch, gamepad).
// Kept free of the browser for the tests.
#pragma once

#include <optional>
#include <string_view>

#include "host/key_names.h"
#include "host/pc_keyboard.h"

using WebKeyBytes = KeyBytes;

// A key by the headless script's name (Esc E H C S A Q F9 Left Right Up
// Down Space Enter, other letters and digits, F1 to F12): letters by their
// position on a US keyboard, as the script has them. None for none, and for
// the script's bare make codes (0x1E): the page names keys, never codes.
inline KeyPosition WebNamedKeyPosition(std::string_view name) {
  if (name.size() > 1 && name[0] == '0') return kPositionNone;
  const std::optional<Key> key = KeyFromName(name);
  return key ? PositionOfKey(*key) : kPositionNone;
}

class WebKeyboard {
 public:
  explicit WebKeyboard(bool by_letter = true) : keyboard_(by_letter) {}

  // A key at `code` that types `key`; `shortcut_held`: Ctrl or a system key.
  WebKeyBytes Event(std::string_view code, std::string_view key, bool down, bool repeat,
                    bool alt_held, bool shortcut_held) {
    const KeyPosition position = PositionOfCode(code);
    if (position == kPositionNone) return {};
    const char letter = key.size() == 1 ? key[0] : 0;
    return keyboard_.Event(position, letter, down, repeat, alt_held, shortcut_held);
  }

  // The key at `position`, by its position.
  WebKeyBytes Event(KeyPosition position, bool down, bool repeat, bool alt_held) {
    return keyboard_.Event(position, down, repeat, alt_held);
  }

  template <typename Send>
  void ReleaseAll(Send send) {
    keyboard_.ReleaseAll(send);
  }

 private:
  PcKeyboard keyboard_;
};
