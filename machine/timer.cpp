#include "machine/timer.h"

#include <bit>

#include "pc/dos.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/speaker.h"

int32_t TickCount;
int32_t SoundTicks;
int16_t SoundDuration;
uint16_t ChainCount;
uint16_t ChainLimit;
bool TimerInstalled;
InterruptHandler SavedClockVector;
InterruptHandler SavedTickVector;

void TimerStartup() {
  TickCount = 0;
  SoundTicks = 0;
  ChainCount = 0;
  ChainLimit = 0;
  SavedClockVector = nullptr;
  SavedTickVector = nullptr;
  TimerInstalled = false;
  SoundDuration = 5;
}

// 18.2 as the 80-bit constant holds it: 0x919999999999999A / 2^59, a hair
// above 18.2. Dividing by it in 80 bits and rounding to nearest puts
// 273 / 18.2 just below 15. Done in integers, so that every compiler
// gives the same, whatever its long double.
constexpr uint64_t k18Point2 = 0x919999999999999AULL;

uint16_t ChainLimitFor(int32_t rate) {
  const bool negative = rate < 0;
  using u128 = unsigned __int128;
  u128 remainder = u128(negative ? -int64_t(rate) : int64_t(rate)) << 59;
  const uint64_t integer = uint64_t(remainder / k18Point2);
  remainder %= k18Point2;
  if (integer == 0) return 0;  // below 1, never rounds up to it
  // The quotient's 64-bit significand: the integer bits, then fraction bits.
  const int fraction_bits = 64 - std::bit_width(integer);
  u128 significand = integer;
  for (int i = 0; i < fraction_bits; ++i) {
    remainder <<= 1;
    const bool bit = remainder >= k18Point2;
    if (bit) remainder -= k18Point2;
    significand = significand << 1 | bit;
  }
  remainder <<= 1;
  const bool round = remainder >= k18Point2;
  if (round) remainder -= k18Point2;
  const bool sticky = remainder != 0;
  if (round && (sticky || (significand & 1))) ++significand;  // to nearest, ties to even
  const int64_t truncated = int64_t(significand >> fraction_bits);
  return uint16_t(negative ? -truncated : truncated);
}

void InstallTimer(int32_t rate) {
  if (TimerInstalled) return;
  TickCount = 0;
  ChainCount = 0;
  ChainLimit = ChainLimitFor(rate);
  const uint16_t divisor = uint16_t(1193180 / rate);
  SavedClockVector = DosGetVector(0x08);
  DosSetVector(0x08, ClockHandler);
  SavedTickVector = DosGetVector(0x1C);
  DosSetVector(0x1C, TickHandler);
  // Counter 2's control word, not counter 0's: it silences the speaker,
  // and counter 0 keeps the mode the system gave it.
  OutPort(kPitControlPort, 0xB6);
  OutPort(kPitCounter0Port, uint8_t(divisor));
  OutPort(kPitCounter0Port, uint8_t(divisor >> 8));
  TimerInstalled = true;
}

void RemoveTimer() {
  if (!TimerInstalled) return;
  OutPort(kPitControlPort, 0xB6);
  OutPort(kPitCounter0Port, 0xFF);
  OutPort(kPitCounter0Port, 0xFF);
  DosSetVector(0x08, SavedClockVector);
  DosSetVector(0x1C, SavedTickVector);
  TimerInstalled = false;
}

void ResetTicks() {
  TickCount = 0;
}

void ClockHandler() {
  RaiseInterrupt(0x1C);
  if (ChainCount == ChainLimit) {
    ChainCount = 0;
    SavedClockVector();
  } else {
    ++ChainCount;
  }
  OutPort(kPicCommandPort, kPicEoi);
}

void TickHandler() {
  TickCount = int32_t(uint32_t(TickCount) + 1);
  SoundTicks = int32_t(uint32_t(SoundTicks) + 1);
  if (SoundTicks % int32_t(SoundDuration) == 0) StopTone();
}
