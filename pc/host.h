// What the stand-in PC needs of the computer it runs on: a clock, key
// positions, a screen, a speaker. The board calls it; the hosts above give
// it three forms: a window (host/sdl/), a test harness (host/headless/) and
// the page in a browser (host/web/).
#pragma once

#include <cstdint>

// Machine time counts input cycles of the timer chip.
constexpr uint64_t kMachineHz = 1193180;
constexpr uint64_t kNever = UINT64_MAX;

struct TimeOfDay {
  uint8_t hour, minute, second, hundredths;
};

// Hundredths of a second since midnight.
constexpr uint32_t HundredthsOfDay(const TimeOfDay& time) {
  return ((time.hour * 60u + time.minute) * 60u + time.second) * 100u + time.hundredths;
}

class Host {
 public:
  virtual ~Host() = default;

  // Machine time now.
  virtual uint64_t Now() = 0;
  // Lets machine time run on to `deadline`, or less far when input arrives
  // first. Returns the machine time reached, never past `deadline`: a
  // retrace lasts 64 us, less than a sleep oversleeps, and the machine
  // must not skip over it; a late host catches up event by event.
  virtual uint64_t WaitUntil(uint64_t deadline) = 0;
  // The next set-1 byte from the keyboard that has arrived by `now`.
  virtual bool TakeKeyByte(uint64_t now, uint8_t& byte) = 0;
  // True once the user asked to close the program (window closed, signal,
  // the script's quit).
  virtual bool QuitRequested() = 0;
  // The wall-clock time of day.
  virtual TimeOfDay Clock() = 0;

  // A vertical retrace begins at `time`: the frame the monitor shows, 64000
  // bytes of video memory through 256 DAC entries of 6-bit red, green, blue.
  virtual void Retrace(uint64_t time, const uint8_t* vram, const uint8_t* dac) = 0;
  // The video BIOS set a mode: 0x13 or one of the text modes.
  virtual void ModeSet(uint64_t time, uint8_t mode) = 0;
  // The speaker starts sounding counter 2's square wave (divisor > 0, the
  // tone is 1193180 / divisor Hz) or falls silent (divisor 0).
  virtual void Speaker(uint64_t time, uint32_t divisor) = 0;

  // Machine events for a trace, one "EVENT ARGS" line each; only asked for
  // while Tracing() holds.
  virtual bool Tracing() { return false; }
  virtual void Trace(uint64_t /*time*/, const char* /*line*/) {}
};
