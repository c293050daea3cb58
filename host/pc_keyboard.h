// The PC keyboard the game was made for, as the window and the page feed
// it: a key's position becomes what that keyboard sends for it, scan code
// set 1, a make code on press and on each typematic repeat, make | 0x80 on
// release, 0xE0 ahead of both for the extended keys, the Pause key's 0xE1
// sequence and Print Screen wrapped in a fake Shift. Letters can go by the
// letter they type instead, placed where that keyboard has them. Alt+Enter
// and F11 are the host's own, for fullscreen.
//
// A position is its USB usage number (the keyboard page, 0x07), which names
// where a key sits, not what it types: 0x04 is where a US keyboard has A.
// SDL's scan codes are these numbers; the page's KeyboardEvent.code names
// them.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/key_names.h"

using KeyPosition = uint8_t;  // the USB usages a PC keyboard has are all below 256

struct PcKey {
  KeyPosition position;
  const char* code;  // KeyboardEvent.code; null where the page names it by another key's
  uint8_t make;      // 0 for Pause and Print Screen, sent as sequences of their own
  bool extended;
};

extern const PcKey kPcKeys[];
extern const int kPcKeyCount;

constexpr KeyPosition kPositionNone = 0;
constexpr KeyPosition kPausePosition = 0x48;
constexpr KeyPosition kPrintScreenPosition = 0x46;

// The key at `position`; null for one a PC keyboard does not have.
const PcKey* PcKeyAt(KeyPosition position);
// The position the page names `code` (KeyboardEvent.code); none for none.
KeyPosition PositionOfCode(std::string_view code);
// The position of the key that sends `key` (the headless script's names,
// key_names.h); none for none.
KeyPosition PositionOfKey(Key key);
// Where the game's keyboard has the letter `letter` (a to z, either case),
// as the US key in that place: its letters sit as on a US keyboard but for
// Q and A, and W and Z, which change places, and M, which sits right of L.
// So the quit key, 0x1E, is the one that types Q. None for anything else.
KeyPosition LetterPosition(char letter);

// What one key event becomes.
struct KeyBytes {
  uint8_t bytes[6];
  int count;
  bool toggle_fullscreen;
  // The key is one the game reads, or a fullscreen key: the page keeps it
  // from the browser. Every other key, and every key with Ctrl, Alt or a
  // system key held, stays the browser's too, so its shortcuts work.
  bool taken;
};

class PcKeyboard {
 public:
  // Letters by the letter they type when `by_letter`, every other key by
  // its position.
  explicit PcKeyboard(bool by_letter) : by_letter_(by_letter) {}

  // A key at `position` that types `letter` (0: none, or not a letter). It
  // is let go where it was pressed, even should the layout change while it
  // is held. `shortcut_held`: Ctrl or a system key.
  KeyBytes Event(KeyPosition position, char letter, bool down, bool repeat, bool alt_held,
                 bool shortcut_held);

  // The key at `position`, by its position.
  KeyBytes Event(KeyPosition position, bool down, bool repeat, bool alt_held);

  // Every key still held, let go: the host lost the keyboard, and will not
  // hear their releases; when they come after all they send nothing more.
  // Calls `send` with each key's bytes.
  template <typename Send>
  void ReleaseAll(Send send) {
    for (int i = 0; i < 256; ++i) {
      placed_[i] = kPositionNone;
      if (!held_[i]) continue;
      const KeyBytes out = Event(KeyPosition(i), false, false, false);
      let_go_[i] = true;
      if (out.count > 0) send(out);
    }
  }

 private:
  bool by_letter_;
  KeyPosition placed_[256] = {};  // where each held key was pressed
  bool kept_[256] = {};           // keys held for the host, not the game
  bool held_[256] = {};           // positions the game has seen go down
  bool let_go_[256] = {};         // released by ReleaseAll, their own release still to come
};
