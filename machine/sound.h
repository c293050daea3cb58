// Sound cues: a beep of one frequency that the tick timer ends
// SoundDuration ticks after the last request.
#pragma once

#include <cstdint>

extern uint8_t SoundEnabled;

void SoundStartup();  // off until the program switches it on
void PlayCue(uint16_t frequency);
