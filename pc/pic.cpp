#include "pc/pic.h"

#include "pc/keyboard.h"

uint8_t PicRequest;
uint8_t PicInService;

void PicReset() {
  PicRequest = 0;
  PicInService = 0;
}

void PicRaise(int line) {
  PicRequest |= uint8_t(1 << line);
}

int PicNextLine() {
  for (int line = 0; line < 8; ++line) {
    const uint8_t bit = uint8_t(1 << line);
    if (PicInService & bit) return -1;  // it blocks itself and every line below it
    if (PicRequest & bit) return line;
  }
  return -1;
}

void PicAcknowledge(int line) {
  PicRequest &= uint8_t(~(1 << line));
  PicInService |= uint8_t(1 << line);
}

void PicWrite(uint16_t port, uint8_t value) {
  if (port != kPicCommandPort || value != kPicEoi) return;
  // Non-specific EOI: the highest-priority line in service is done. With
  // none in service (the second EOI of a chained tick) nothing happens.
  for (int line = 0; line < 8; ++line) {
    const uint8_t bit = uint8_t(1 << line);
    if (PicInService & bit) {
      PicInService &= uint8_t(~bit);
      if (line == 1) KbcEndOfInterrupt();
      return;
    }
  }
}
