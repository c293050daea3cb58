// The audio device: SDL's callback plays the speaker's wave, each change at
// its own sample. While the speaker rests the device's thread sleeps in the
// callback until the next change; SDL's own pause would still wake it every
// buffer.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "host/speaker_wave.h"

class SdlAudio {
 public:
  // Opens the default device, at `volume` (0 to 100; 0 opens none), on the
  // machine clock `now`, which the audio thread reads. Without a device the
  // game plays silent. `log`, when given, gets a line for each buffer.
  SdlAudio(int volume, std::function<uint64_t()> now, FILE* log);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // The speaker starts a tone of 1193180 / divisor Hz, or falls silent.
  void Speaker(uint64_t time, uint32_t divisor);
  // The machine stands still (and the device's thread sleeps, a tone and
  // all), or goes on.
  void Stand(bool standing);

 private:
  static void Fill(void* self, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  std::function<uint64_t()> now_;
  FILE* log_;
  std::unique_ptr<SpeakerWave> wave_;  // the audio thread's own

  // The one hand-over between threads: speaker changes for the audio thread,
  // which sleeps on `wake_` while the speaker rests.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::pair<uint64_t, uint32_t>> changes_;
  bool closing_ = false;
  bool standing_ = false;
};
