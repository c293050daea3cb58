#include "pc/pit.h"

#include "pc/board.h"
#include "pc/pic.h"
#include "pc/speaker.h"

PitCounter PitCounters[3];

void PitReset() {
  for (PitCounter& counter : PitCounters) counter = PitCounter{};
  // As the BIOS leaves it: counter 0 in mode 3, low then high byte,
  // count 0 (65536), 18.2 interrupts a second.
  PitCounter& clock = PitCounters[0];
  clock.mode = 3;
  clock.access = 3;
  clock.running = true;
  clock.count = 65536;
  clock.start = MachineTime;
  PitCounters[2].mode = 3;
  PitCounters[2].access = 3;
}

// Counter 0 counts down from its reload: with a count of 1000 and 2300 cycles since the start,
// `elapsed` is 300 and the result 700. A full 65536 reads as 0 in 16 bits. The other counters just
// give their reload.
static uint16_t CurrentCount(const PitCounter& counter, int index) {
  if (!counter.running) return uint16_t(counter.count);
  if (index != 0) return uint16_t(counter.count);
  const uint64_t elapsed = (MachineTime - counter.start) % counter.count;
  return uint16_t(counter.count - elapsed);
}

static void Load(int index, uint32_t value) {
  PitCounter& counter = PitCounters[index];
  const uint32_t count = value == 0 ? 65536 : value;
  if (index == 0) {
    if (counter.running) {
      // The running period keeps its length; PitExpire takes this count over, and a second load
      // before then replaces the first.
      counter.pending = count;
    } else {
      counter.running = true;
      counter.count = count;
      counter.pending = 0;
      counter.start = MachineTime;
    }
    PcTrace("timer %u", count);
  } else {
    counter.count = count;
    counter.running = true;
    if (index == 2) SpeakerUpdate();
  }
}

static void WriteControl(uint8_t value) {
  const int index = value >> 6;
  if (index == 3) return;  // read-back command: nothing the program uses
  PitCounter& counter = PitCounters[index];
  const uint8_t access = (value >> 4) & 3;
  if (access == 0) {  // counter latch
    // A second latch before the first is read out changes nothing, so both bytes come from one
    // moment.
    if (!counter.latched) {
      counter.latch = CurrentCount(counter, index);
      counter.latched = true;
      counter.read_high_next = false;
    }
    return;
  }
  counter.access = access;
  counter.mode = (value >> 1) & 7;
  if (counter.mode > 5) counter.mode -= 4;  // modes 6 and 7 are 2 and 3
  // A control word stops the counter until its new count is complete.
  counter.running = false;
  counter.pending = 0;
  counter.write_high_next = false;
  counter.read_high_next = false;
  counter.latched = false;
  if (index == 2) SpeakerUpdate();
}

void PitWrite(uint16_t port, uint8_t value) {
  if (port == kPitControlPort) {
    WriteControl(value);
    return;
  }
  const int index = port - kPitCounter0Port;
  if (index != 0 && index != 2) return;
  PitCounter& counter = PitCounters[index];
  switch (counter.access) {
    case 1:
      Load(index, value);
      break;
    case 2:
      Load(index, uint32_t(value) << 8);
      break;
    case 3:
      if (!counter.write_high_next) {
        counter.low_byte = value;
        counter.write_high_next = true;
      } else {
        counter.write_high_next = false;
        Load(index, counter.low_byte | uint32_t(value) << 8);
      }
      break;
  }
}

uint8_t PitRead(uint16_t port) {
  const int index = port - kPitCounter0Port;
  if (index != 0 && index != 2) return 0xFF;
  PitCounter& counter = PitCounters[index];
  const uint16_t value = counter.latched ? counter.latch : CurrentCount(counter, index);
  bool high = counter.access == 2;
  if (counter.access == 3) {
    high = counter.read_high_next;
    counter.read_high_next = !counter.read_high_next;
  }
  // After the toggle above, `read_high_next` is false once the high byte has been picked, so a
  // two-byte latch lasts for both reads and a one-byte latch for one.
  if (counter.latched && (counter.access != 3 || !counter.read_high_next)) counter.latched = false;
  return high ? uint8_t(value >> 8) : uint8_t(value);
}

uint64_t PitNextExpiry() {
  const PitCounter& clock = PitCounters[0];
  return clock.running ? clock.start + clock.count : kNever;
}

void PitExpire(uint64_t time) {
  PitCounter& clock = PitCounters[0];
  PicRaise(0);
  // The new period counts from the time passed in, so a late call adds no drift.
  clock.start = time;
  if (clock.pending) {
    clock.count = clock.pending;
    clock.pending = 0;
  }
}
