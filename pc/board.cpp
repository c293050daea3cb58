/*
 * Routes each port access to the chip that owns the port, and passes trace lines to the host
 * stamped with machine time. InPort also sets PcLooked, which helps Idle decide whether to wake at
 * the next retrace edge or sleep on towards the next interrupt. PcTrace does nothing until a host
 * is connected.
 */
#include "pc/board.h"

#include <cstdarg>
#include <cstdio>

#include "pc/keyboard.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/speaker.h"
#include "pc/vga.h"

Host* PcHost;
uint64_t MachineTime;
bool PcLooked;

uint8_t InPort(uint16_t port) {
  PcLooked = true;
  switch (port) {
    case kPitCounter0Port:
    case kPitCounter2Port:
      return PitRead(port);
    case kKeyboardDataPort:
      return KbcData;
    case kSpeakerPort:
      return SpeakerRead();
    case kDacReadIndexPort:
    case kDacWriteIndexPort:
    case kDacDataPort:
    case kInputStatusPort:
      return VgaRead(port);
  }
  return 0xFF;
}

void OutPort(uint16_t port, uint8_t value) {
  // A write to a port not listed here is dropped.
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
    case kDacReadIndexPort:
    case kDacWriteIndexPort:
    case kDacDataPort:
      VgaWrite(port, value);
      break;
  }
}

void PcTrace(const char* format, ...) {
  if (!PcHost || !PcHost->Tracing()) return;
  char line[96];
  va_list args;
  va_start(args, format);
  // A longer line is cut to 95 characters and the terminator.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  PcHost->Trace(MachineTime, line);
}
