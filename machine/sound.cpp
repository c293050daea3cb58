#include "machine/sound.h"

#include "machine/timer.h"
#include "pc/speaker.h"

uint8_t SoundEnabled;

void SoundStartup() {
  SoundEnabled = 0;
}

void PlayCue(uint16_t frequency) {
  // A request within SoundDuration ticks of the last one keeps the tone
  // that sounds (or the silence) and only pushes its end further out.
  if (SoundEnabled && SoundTicks > int32_t(SoundDuration)) StartTone(frequency);
  SoundTicks = 0;
}
