#include "pc/cpu.h"

#include <algorithm>
#include <iterator>

#include "pc/bios.h"
#include "pc/keyboard.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/speaker.h"
#include "pc/vga.h"
#include "pc/vga_watch.h"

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
  PcLooked = false;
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
  // With interrupts masked a tick changes nothing the program can see
  // until they are unmasked, so it needs no wake-up of its own.
  const uint64_t tick = InterruptFlag ? PitNextExpiry() : kNever;
  uint64_t deadline;
  if (PcLooked || VgaWritesPending()) {
    deadline = std::min(VgaNextEdge(MachineTime), tick);
  } else {
    // A program that read no port since its last wait cannot see the
    // retrace, and with nothing drawn the screen shows no change: as on a
    // PC halted in its loop, only an interrupt ends the wait. The retraces
    // meanwhile still come, each at its time, but at most one a wait, so
    // that every frame still reaches the host.
    deadline = std::min(tick, VgaRetraceStart(NextFrame + 1) - 1);
  }
  Advance(PcHost->WaitUntil(deadline));
  // What the handlers read while the machine ran is not the program's look.
  PcLooked = false;
}
