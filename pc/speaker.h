// The speaker: port 0x61 bit 0 gates counter 2, bit 1 lets its output
// through. It sounds while both bits are set and counter 2 runs.
#pragma once

#include <cstdint>

constexpr uint16_t kSpeakerPort = 0x61;

extern uint8_t SpeakerControl;  // port 0x61

void SpeakerReset();
void SpeakerWrite(uint8_t value);
uint8_t SpeakerRead();
// Re-evaluates what the speaker does and tells the host on a change; the
// pit calls it whenever counter 2 changes.
void SpeakerUpdate();

// The speaker routines every DOS compiler shipped, built on the ports.
void StartTone(uint16_t hz);
void StopTone();
