#include "pc/cpu.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/speaker.h"
#include "pc/vga.h"

Host* PcHost;
uint64_t MachineTime;
InterruptHandler InterruptVectors[256];

static bool InterruptFlag;
static bool QuitDelivered;
static uint64_t NextFrame;  // the frame whose retrace start is still to come

static void NoHandler() {}

void PcReset(Host* host) {
  PcHost = host;
  MachineTime = host->Now();
  InterruptFlag = true;
  QuitDelivered = false;
  std::fill(std::begin(InterruptVectors), std::end(InterruptVectors), NoHandler);
  PicReset();
  PitReset();
  SpeakerReset();
  VgaReset();
  KbcReset();
  BiosReset();
  NextFrame = 0;
  while (VgaRetraceStart(NextFrame) < MachineTime) ++NextFrame;
}

static void Dispatch(uint8_t vector) {
  const bool saved = InterruptFlag;
  InterruptFlag = false;
  InterruptVectors[vector]();
  InterruptFlag = saved;  // IRET
}

// Takes every request the controller lets through, highest priority first.
static void TakeInterrupts() {
  while (InterruptFlag) {
    const int line = PicNextLine();
    if (line < 0) return;
    PicAcknowledge(line);
    Dispatch(uint8_t(kPicVectorBase + line));
  }
}

void DisableInterrupts() {
  InterruptFlag = false;
}

void EnableInterrupts() {
  InterruptFlag = true;
  TakeInterrupts();
}

bool InterruptsEnabled() {
  return InterruptFlag;
}

void RaiseInterrupt(uint8_t vector) {
  Dispatch(vector);
  TakeInterrupts();
}

uint8_t InPort(uint16_t port) {
  switch (port) {
    case kPitCounter0Port:
    case kPitCounter2Port:
      return PitRead(port);
    case kKeyboardDataPort:
      return KbcData;
    case kSpeakerPort:
      return SpeakerRead();
    case 0x3C7:
    case kDacWriteIndexPort:
    case kDacDataPort:
    case kInputStatusPort:
      return VgaRead(port);
  }
  return 0xFF;  // nothing on the bus
}

void OutPort(uint16_t port, uint8_t value) {
  switch (port) {
    case kPicCommandPort:
      PicWrite(port, value);
      break;
    case kPitCounter0Port:
    case kPitCounter2Port:
    case kPitControlPort:
      PitWrite(port, value);
      break;
    case kSpeakerPort:
      SpeakerWrite(value);
      break;
    case 0x3C7:
    case kDacWriteIndexPort:
    case kDacDataPort:
      VgaWrite(port, value);
      break;
  }
}

static void TakeKeyboardBytes() {
  uint8_t byte;
  while (PcHost->TakeKeyByte(MachineTime, byte)) KbcReceive(byte);
  KbcService();
}

// Runs the machine's own events up to `now` in time order, taking
// interrupts between them while the flag allows.
static void Advance(uint64_t now) {
  for (;;) {
    const uint64_t expiry = PitNextExpiry();
    const uint64_t retrace = VgaRetraceStart(NextFrame);
    const uint64_t next = std::min(expiry, retrace);
    if (next > now) break;
    MachineTime = std::max(MachineTime, next);
    if (expiry <= retrace) {
      PitExpire(expiry);
    } else {
      // After a stall only the latest frame is shown.
      while (VgaRetraceStart(NextFrame + 1) <= now) ++NextFrame;
      const uint64_t start = VgaRetraceStart(NextFrame++);
      MachineTime = std::max(MachineTime, start);
      PcHost->Retrace(start, VgaMemory, VgaDac);
    }
    TakeKeyboardBytes();
    TakeInterrupts();
  }
  MachineTime = std::max(MachineTime, now);
  TakeKeyboardBytes();
  TakeInterrupts();
}

void Idle() {
  if (!QuitDelivered && PcHost->QuitRequested()) {
    QuitDelivered = true;
    InterruptFlag = true;
    throw QuitSignal{};
  }
  uint64_t deadline = VgaNextEdge(MachineTime);
  // With interrupts masked a tick changes nothing the program can see
  // until they are unmasked, so it needs no wake-up of its own.
  if (InterruptFlag) deadline = std::min(deadline, PitNextExpiry());
  Advance(PcHost->WaitUntil(deadline));
}

void PcTrace(const char* format, ...) {
  if (!PcHost || !PcHost->Tracing()) return;
  char line[96];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  PcHost->Trace(MachineTime, line);
}
