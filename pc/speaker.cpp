/*
 * Works out from the port bits and counter 2 which divisor is sounding and tells the host only
 * when that changes; the tone routines reach it through the ports.
 */
#include "pc/speaker.h"

#include "pc/board.h"
#include "pc/pit.h"

uint8_t SpeakerControl;

static uint32_t Sounding;  // counter 2's divisor while the speaker sounds, else 0

void SpeakerReset() {
  SpeakerControl = 0;
  Sounding = 0;
}

void SpeakerWrite(uint8_t value) {
  SpeakerControl = value;
  SpeakerUpdate();
}

uint8_t SpeakerRead() {
  return SpeakerControl;
}

void SpeakerUpdate() {
  const PitCounter& tone = PitCounters[2];
  const uint32_t now = (SpeakerControl & 3) == 3 && tone.running ? tone.count : 0;
  if (now == Sounding) return;
  Sounding = now;
  if (PcHost) PcHost->Speaker(MachineTime, now);
  if (now)
    PcTrace("tone %u", (uint32_t(kMachineHz) + now / 2) / now);
  else
    PcTrace("silence");
}

void StartTone(uint16_t hz) {
  if (hz == 0) return;
  // For 440 Hz the divisor is 2711, or 0x0A97, sent as 0x97 then 0x0A; the control word stops
  // counter 2, so nothing sounds until the second byte is in.
  const uint32_t divisor = uint32_t(kMachineHz) / hz;
  OutPort(kPitControlPort, 0xB6);  // counter 2, low then high byte, square wave
  OutPort(kPitCounter2Port, uint8_t(divisor));
  OutPort(kPitCounter2Port, uint8_t(divisor >> 8));
  OutPort(kSpeakerPort, InPort(kSpeakerPort) | 3);
}

void StopTone() {
  OutPort(kSpeakerPort, InPort(kSpeakerPort) & ~3);
}
