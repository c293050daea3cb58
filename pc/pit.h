// The 8253/8254 interval timer. Counter 0 drives interrupt line 0, counter 2
// the speaker. Control port 0x43, data ports 0x40 and 0x42. A control word
// stops its counter until a whole new count is loaded; a count of 0 means
// 65536. Counter 0 takes a new count at the end of its current period, as
// in modes 2 and 3.
#pragma once

#include <cstdint>

constexpr uint16_t kPitCounter0Port = 0x40;
constexpr uint16_t kPitCounter2Port = 0x42;
constexpr uint16_t kPitControlPort = 0x43;

struct PitCounter {
  uint8_t mode;          // 0..5
  uint8_t access;        // 1 low byte, 2 high byte, 3 low then high
  bool running;          // has a count and is not stopped by a control word
  bool write_high_next;  // low-then-high access, low byte written
  bool read_high_next;
  bool latched;
  uint16_t latch;
  uint8_t low_byte;  // low byte waiting for its high byte
  uint32_t count;    // current reload, 1..65536
  uint32_t pending;  // count loaded for the next period, 0 when none
  uint64_t start;    // machine time the current period began (counter 0)
};

extern PitCounter PitCounters[3];

void PitReset();  // power-on: counter 0 mode 3, count 65536, from time 0
void PitWrite(uint16_t port, uint8_t value);
uint8_t PitRead(uint16_t port);
// Counter 0's next expiry, or kNever while it is stopped.
uint64_t PitNextExpiry();
// Counter 0 expires at `time` (the board calls it at PitNextExpiry()).
void PitExpire(uint64_t time);
