// The keyboard's serial link, as the window and the page feed it: when each
// byte of a key event reaches the machine. The bytes of one key follow a
// millisecond apart and never overtake bytes already sent. A release
// reaches the machine at least kShortestPress after its press: a busy host
// can hand over a press and its release together, at one machine time, and
// the game, which looks at its keys once a frame, would never see that press.
// The window and the page share it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "pc/host.h"

class KeyLink {
 public:
  static constexpr uint64_t kByteCycles = kMachineHz / 1000;
  static constexpr uint64_t kShortestPress = kMachineHz * 3 / 100;  // two frames and more

  // Calls `send(time, byte)` for each of the `count` bytes, from machine
  // time `time` on.
  template <typename Send>
  void Place(const uint8_t* bytes, int count, uint64_t time, Send send) {
    time = std::max(time, free_);
    for (int i = 0; i < count; ++i)
      if (IsBreak(bytes[i]) && down_[bytes[i] & 0x7F])
        time =
            std::max(time, pressed_[bytes[i] & 0x7F] + kShortestPress - uint64_t(i) * kByteCycles);
    for (int i = 0; i < count; ++i, time += kByteCycles) {
      const uint8_t byte = bytes[i];
      if (byte != 0xE0 && byte != 0xE1) {
        const uint8_t code = byte & 0x7F;
        if (!IsBreak(byte) && !down_[code]) pressed_[code] = time;
        down_[code] = !IsBreak(byte);
      }
      send(time, byte);
    }
    free_ = time;
  }

 private:
  // 0xE0 and 0xE1 are prefixes, not the release of a key.
  static bool IsBreak(uint8_t byte) { return (byte & 0x80) && byte != 0xE0 && byte != 0xE1; }

  uint64_t free_ = 0;           // the link is free again from then
  uint64_t pressed_[128] = {};  // when each code last went down
  bool down_[128] = {};
};
