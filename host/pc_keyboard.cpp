/*
 * One table ties each key's position to its page name and its set 1 make code, and linear searches
 * over it answer every lookup in either direction. A key event that carries a letter is first
 * given a position, by letter or by place, and then goes through the positional Event, which turns
 * it into bytes or keeps it for the host. The keyboard's arrays remember each key between press
 * and release, so events must reach the same object in the order they happened. placed_ is indexed
 * by the physical position, the other arrays by the position the key was given.
 */
#include "host/pc_keyboard.h"

#include "host/game_keys.h"

// clang-format off
const PcKey kPcKeys[] = {
  {0x29, "Escape", 0x01, false},
  {0x1E, "Digit1", 0x02, false}, {0x1F, "Digit2", 0x03, false}, {0x20, "Digit3", 0x04, false},
  {0x21, "Digit4", 0x05, false}, {0x22, "Digit5", 0x06, false}, {0x23, "Digit6", 0x07, false},
  {0x24, "Digit7", 0x08, false}, {0x25, "Digit8", 0x09, false}, {0x26, "Digit9", 0x0A, false},
  {0x27, "Digit0", 0x0B, false}, {0x2D, "Minus", 0x0C, false}, {0x2E, "Equal", 0x0D, false},
  {0x2A, "Backspace", 0x0E, false}, {0x2B, "Tab", 0x0F, false},
  {0x14, "KeyQ", 0x10, false}, {0x1A, "KeyW", 0x11, false}, {0x08, "KeyE", 0x12, false},
  {0x15, "KeyR", 0x13, false}, {0x17, "KeyT", 0x14, false}, {0x1C, "KeyY", 0x15, false},
  {0x18, "KeyU", 0x16, false}, {0x0C, "KeyI", 0x17, false}, {0x12, "KeyO", 0x18, false},
  {0x13, "KeyP", 0x19, false},
  {0x2F, "BracketLeft", 0x1A, false}, {0x30, "BracketRight", 0x1B, false},
  {0x28, "Enter", 0x1C, false}, {0xE0, "ControlLeft", 0x1D, false},
  {0x04, "KeyA", 0x1E, false}, {0x16, "KeyS", 0x1F, false}, {0x07, "KeyD", 0x20, false},
  {0x09, "KeyF", 0x21, false}, {0x0A, "KeyG", 0x22, false}, {0x0B, "KeyH", 0x23, false},
  {0x0D, "KeyJ", 0x24, false}, {0x0E, "KeyK", 0x25, false}, {0x0F, "KeyL", 0x26, false},
  {0x33, "Semicolon", 0x27, false}, {0x34, "Quote", 0x28, false},
  {0x35, "Backquote", 0x29, false}, {0xE1, "ShiftLeft", 0x2A, false},
  {0x31, "Backslash", 0x2B, false},
  {0x32, nullptr, 0x2B, false},  // the same place on ISO boards, which the page names Backslash
  {0x1D, "KeyZ", 0x2C, false}, {0x1B, "KeyX", 0x2D, false}, {0x06, "KeyC", 0x2E, false},
  {0x19, "KeyV", 0x2F, false}, {0x05, "KeyB", 0x30, false}, {0x11, "KeyN", 0x31, false},
  {0x10, "KeyM", 0x32, false},
  {0x36, "Comma", 0x33, false}, {0x37, "Period", 0x34, false}, {0x38, "Slash", 0x35, false},
  {0xE5, "ShiftRight", 0x36, false}, {0x55, "NumpadMultiply", 0x37, false},
  {0xE2, "AltLeft", 0x38, false}, {0x2C, "Space", 0x39, false}, {0x39, "CapsLock", 0x3A, false},
  {0x3A, "F1", 0x3B, false}, {0x3B, "F2", 0x3C, false}, {0x3C, "F3", 0x3D, false},
  {0x3D, "F4", 0x3E, false}, {0x3E, "F5", 0x3F, false}, {0x3F, "F6", 0x40, false},
  {0x40, "F7", 0x41, false}, {0x41, "F8", 0x42, false}, {0x42, "F9", 0x43, false},
  {0x43, "F10", 0x44, false},
  {0x53, "NumLock", 0x45, false}, {0x47, "ScrollLock", 0x46, false},
  {0x5F, "Numpad7", 0x47, false}, {0x60, "Numpad8", 0x48, false}, {0x61, "Numpad9", 0x49, false},
  {0x56, "NumpadSubtract", 0x4A, false},
  {0x5C, "Numpad4", 0x4B, false}, {0x5D, "Numpad5", 0x4C, false}, {0x5E, "Numpad6", 0x4D, false},
  {0x57, "NumpadAdd", 0x4E, false},
  {0x59, "Numpad1", 0x4F, false}, {0x5A, "Numpad2", 0x50, false}, {0x5B, "Numpad3", 0x51, false},
  {0x62, "Numpad0", 0x52, false}, {0x63, "NumpadDecimal", 0x53, false},
  {0x64, "IntlBackslash", 0x56, false}, {0x44, "F11", 0x57, false}, {0x45, "F12", 0x58, false},
  {0x87, "IntlRo", 0x73, false}, {0x89, "IntlYen", 0x7D, false},

  // The grey keys that doubled keypad keys on the enhanced keyboard.
  {0x58, "NumpadEnter", 0x1C, true}, {0xE4, "ControlRight", 0x1D, true},
  {0x54, "NumpadDivide", 0x35, true}, {0xE6, "AltRight", 0x38, true},
  {0x4A, "Home", 0x47, true}, {0x52, "ArrowUp", 0x48, true}, {0x4B, "PageUp", 0x49, true},
  {0x50, "ArrowLeft", 0x4B, true}, {0x4F, "ArrowRight", 0x4D, true},
  {0x4D, "End", 0x4F, true}, {0x51, "ArrowDown", 0x50, true}, {0x4E, "PageDown", 0x51, true},
  {0x49, "Insert", 0x52, true}, {0x4C, "Delete", 0x53, true},
  {0xE3, "MetaLeft", 0x5B, true}, {0xE7, "MetaRight", 0x5C, true},
  {0x65, "ContextMenu", 0x5D, true},

  // Sent whole as their own sequences.
  {kPausePosition, "Pause", 0, false}, {kPrintScreenPosition, "PrintScreen", 0, false},
};
// clang-format on
const int kPcKeyCount = int(sizeof kPcKeys / sizeof kPcKeys[0]);

namespace {

// Both must agree with their rows in the table. Enter on the keypad has its own position, 0x58, so
// Alt with it reaches the game as an ordinary key.
constexpr KeyPosition kF11Position = 0x44;
constexpr KeyPosition kEnterPosition = 0x28;

}  // namespace

// The pointer leads into the static table, so it stays valid and nobody frees it.
const PcKey* PcKeyAt(KeyPosition position) {
  if (position == kPositionNone) return nullptr;
  for (const PcKey& key : kPcKeys)
    if (key.position == position) return &key;
  return nullptr;
}

// The match is exact, case included. The row with a null code has to be skipped before the
// comparison, which would read through the null pointer.
KeyPosition PositionOfCode(std::string_view code) {
  for (const PcKey& key : kPcKeys)
    if (key.code && code == key.code) return key.position;
  return kPositionNone;
}

// Make 0 is shared by Pause and Print Screen and so identifies neither. Where two rows send the
// same bytes the earlier wins: 0x2B gives position 0x31, not 0x32. The extended flag decides
// between Enter (0x28) and NumpadEnter (0x58), both 0x1C.
KeyPosition PositionOfKey(Key wanted) {
  for (const PcKey& key : kPcKeys)
    if (key.make != 0 && key.make == wanted.make && key.extended == wanted.extended)
      return key.position;
  return kPositionNone;
}

// For example 'q' gives KeyA's position, 0x04, whose make code is 0x1E, and 'm' gives Semicolon's,
// 0x33, which sends 0x27. An unmoved letter is counted from 0x04, so 'c' gives 0x06.
KeyPosition LetterPosition(char letter) {
  if (letter >= 'A' && letter <= 'Z') letter = char(letter - 'A' + 'a');
  if (letter < 'a' || letter > 'z') return kPositionNone;
  switch (letter) {
    case 'q':
      return PositionOfCode("KeyA");
    case 'a':
      return PositionOfCode("KeyQ");
    case 'w':
      return PositionOfCode("KeyZ");
    case 'z':
      return PositionOfCode("KeyW");
    case 'm':
      return PositionOfCode("Semicolon");
  }
  // USB numbers the letters in order from A, 0x04.
  return KeyPosition(0x04 + (letter - 'a'));
}

KeyBytes PcKeyboard::Event(KeyPosition position, char letter, bool down, bool repeat, bool alt_held,
                           bool shortcut_held) {
  if (!PcKeyAt(position)) return {{}, 0, false, false};
  KeyPosition& placed = placed_[position];
  // A repeat or release reuses the position chosen at the press, so make and break codes match
  // even if the letter has changed since. With nothing recorded, as after ReleaseAll, the position
  // is worked out afresh.
  if ((down && !repeat) || placed == kPositionNone) {
    const KeyPosition typed = by_letter_ ? LetterPosition(letter) : kPositionNone;
    placed = typed != kPositionNone ? typed : position;
  }
  // Copied first, because placed is a reference into the array and the release clears it on the
  // next line.
  const KeyPosition at = placed;
  if (!down) placed = kPositionNone;
  KeyBytes out = Event(at, down, repeat, alt_held);
  // An event without bytes keeps its answer, so Alt+Enter stays taken although Alt is held.
  if (out.count > 0) out.taken = out.taken && !shortcut_held && !alt_held;
  return out;
}

KeyBytes PcKeyboard::Event(KeyPosition position, bool down, bool repeat, bool alt_held) {
  KeyBytes out = {{}, 0, false, false};
  const PcKey* key = PcKeyAt(position);
  if (!key) return out;
  const bool hotkey = position == kF11Position || (position == kEnterPosition && alt_held);
  if (down && !repeat && hotkey) {
    out.toggle_fullscreen = true;
    out.taken = true;
    kept_[position] = true;
    return out;
  }
  // Repeats and the release of a fullscreen key end here. Should Alt come up before Enter, the
  // game would otherwise get the release 0x9C without a press.
  if (kept_[position]) {
    if (!down) kept_[position] = false;
    out.taken = true;
    return out;
  }
  // A key let go when the host lost the keyboard sends no second release.
  if (!down && let_go_[position]) {
    let_go_[position] = false;
    return out;
  }
  // A new press also cancels a release still awaited, so that this press's own release is sent.
  // Keys kept for the host never get this far, so ReleaseAll passes them over.
  let_go_[position] = false;
  held_[position] = down;
  if (position == kPausePosition) {
    // Sent whole on press; the key sends nothing on release or repeat.
    if (down && !repeat) {
      static constexpr uint8_t kPause[6] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
      for (uint8_t byte : kPause) out.bytes[out.count++] = byte;
    }
    return out;
  }
  if (position == kPrintScreenPosition) {
    // Print Screen comes wrapped in a fake left Shift.
    static constexpr uint8_t kMake[4] = {0xE0, 0x2A, 0xE0, 0x37};
    // The make sequence undone in reverse order, each code with 0x80 added: 0x37 becomes 0xB7,
    // then 0x2A becomes 0xAA.
    static constexpr uint8_t kBreak[4] = {0xE0, 0xB7, 0xE0, 0xAA};
    for (uint8_t byte : down ? kMake : kBreak) out.bytes[out.count++] = byte;
    return out;
  }
  if (key->extended) out.bytes[out.count++] = 0xE0;
  // Every make code in the table is below 0x80, so the top bit is free to mark a release:
  // ArrowLeft sends E0 4B when pressed and E0 CB when let go.
  out.bytes[out.count++] = down ? key->make : uint8_t(key->make | 0x80);
  // Asked by make code alone, so ArrowLeft and Numpad4, both 0x4B, get the same answer.
  out.taken = GameReads(key->make);
  return out;
}
