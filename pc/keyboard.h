// The keyboard controller: port 0x60 holds the last byte delivered; the
// bytes behind it wait in the keyboard's queue and raise line 1 one by one,
// each after the previous one's end of interrupt.
#pragma once

#include <cstdint>

constexpr uint16_t kKeyboardDataPort = 0x60;

extern uint8_t KbcData;      // port 0x60
extern bool KbcAwaitingEoi;  // a byte was delivered and not yet acknowledged

void KbcReset();
// A byte arrives from the keyboard.
void KbcReceive(uint8_t byte);
// Delivers the next queued byte when line 1 is free.
void KbcService();
// Line 1's end of interrupt (the pic calls it).
void KbcEndOfInterrupt();
