/*
 * Provides the default interrupt handlers, time-of-day ticks, video modes and font; BiosReset
 * reads PcHost's clock and overwrites three vectors, so it must run after the host is connected
 * and before the program hooks them.
 */
#include "pc/bios.h"

#include <cstring>

#include "pc/cpu.h"
#include "pc/font.h"
#include "pc/pic.h"
#include "pc/vga.h"

uint32_t BiosTickCount;

constexpr uint32_t kTicksPerDay = 0x1800B0;

void BiosReset() {
  const TimeOfDay now = PcHost->Clock();
  // Scales hundredths of a second, 8640000 a day, to ticks: noon, 4320000, gives 786520. The
  // product needs 64 bits.
  BiosTickCount = uint32_t(uint64_t(HundredthsOfDay(now)) * kTicksPerDay / 8640000);
  InterruptVectors[0x08] = BiosClockHandler;
  InterruptVectors[0x09] = BiosKeyboardHandler;
  InterruptVectors[0x1C] = BiosUserTickHandler;
}

void BiosClockHandler() {
  if (++BiosTickCount >= kTicksPerDay) BiosTickCount = 0;
  RaiseInterrupt(0x1C);
  OutPort(kPicCommandPort, kPicEoi);
}

void BiosKeyboardHandler() {
  InPort(0x60);  // no one reads the type-ahead buffer here
  OutPort(kPicCommandPort, kPicEoi);
}

void BiosUserTickHandler() {}

static bool IsTextMode(uint8_t mode) {
  return mode <= 3 || mode == 7;
}

void BiosSetVideoMode(uint8_t mode) {
  VgaMode = mode;
  // Setting 0x13 blanks the frame even when that mode is already in force.
  if (mode == 0x13) std::memset(VgaMemory, 0, 64000);
  if (IsTextMode(mode))
    PcTrace("mode text");
  else
    PcTrace("mode 0x%02X", mode);
  PcHost->ModeSet(MachineTime, mode);
}

uint8_t BiosGetVideoMode() {
  return VgaMode;
}

const uint8_t* BiosGetFont(uint8_t selector) {
  return selector == 6 ? Font8x16 : nullptr;
}
