// The audio device: SDL's callback plays the speaker's wave, each change at
// its own sample. While the speaker rests the device's thread sleeps in the
// callback until the next change; SDL's own pause would still wake it every
// buffer.
//
// A sound server that goes away (restarted after an update, crashed, a
// headset switched) takes the device with it: SDL reports it stopped, or
// simply never asks for another buffer. A keeper thread watches for either
// while the device should be playing, closes the lost device and opens a
// new one, trying again with a growing wait, while the machine runs on
// silent. The changes the lost device took but may never have played, if
// they are recent, are played on the new one, so the cue that found the
// loss is still heard, late.
//
// The keeper opens the first device too. An open that takes longer than a
// second (SDL's pipewire driver waits for good while PipeWire runs without
// its session manager) is not waited for: the game plays silent, and the
// changes of the last moments are played once the device is open, as on a
// new one.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/speaker_wave.h"

class SdlAudio {
 public:
  // Opens the default device, at `volume` (0 to 100; 0 opens none), on the
  // machine clock `now`, which the audio thread reads. Without a device the
  // game plays silent, and says so once. `log`, when given, gets a line for
  // each buffer.
  SdlAudio(int volume, std::function<uint64_t()> now, FILE* log);
  // The host closes the audio before SDL goes: false when the keeper is
  // held in an open that does not end, and then the object must be left as
  // it is, and SDL too (quitting it would pull the driver from under the
  // open).
  bool Close();
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // The speaker starts a tone of 1193180 / divisor Hz, or falls silent.
  void Speaker(uint64_t time, uint32_t divisor);
  // The machine stands still (and the device's thread sleeps, a tone and
  // all), or goes on.
  void Stand(bool standing);

 private:
  using Clock = std::chrono::steady_clock;
  struct Change {
    uint64_t time;
    uint32_t divisor;
  };

  // Opens a device and starts it; false when there is none to be had.
  bool Open(std::string* error);
  // The keeper thread: watches the open device, reopens a lost one.
  void Keep();
  // With mutex_ held: the open device has stopped, or stopped asking.
  bool LostLocked();
  static void Fill(void* self, Uint8* stream, int bytes);

  std::function<uint64_t()> now_;
  FILE* log_;
  double amplitude_;
  SDL_AudioDeviceID device_ = 0;       // the open device; the keeper's to change
  std::unique_ptr<SpeakerWave> wave_;  // the audio thread's own

  // The hand-over between threads: speaker changes for the audio thread,
  // which sleeps on `wake_` while the speaker rests; the keeper sleeps on
  // `watch_`.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable watch_;
  std::vector<Change> changes_;
  std::deque<Change> recent_;    // the last changes, for a new device
  std::vector<Change> replay_;   // those a new device plays late, after
  Clock::time_point replay_at_;  // ... from this time on
  bool closing_ = false;         // a device is being closed: the callback must not sleep
  bool ending_ = false;
  enum First { kOpening, kOpen, kFailed, kLate };
  First first_ = kOpening;  // the first open; kLate: the start went on without it
  std::string first_error_;
  bool kept_ = false;  // the keeper is done
  bool standing_ = false;
  bool resting_ = false;               // the callback sleeps, as it should
  Clock::time_point filled_;           // when the callback last took a buffer, or woke
  std::array<uint64_t, 4> took_ = {};  // machine times of the device's last buffers
  uint64_t fills_ = 0;
  std::thread keeper_;
};
