// Counter 2's square wave as audio samples. Each speaker change carries its
// machine time and takes effect at its own sample: the sample the audio
// device reaches at that time plus a fixed lead longer than one buffer, so a
// change made just after the device took a buffer still lands in a later
// one. Changes are never applied at the next buffer's start, which would
// snap every cue to the buffer grid; so a cue is as long as the machine
// made it, to a sample.
//
// The device's clock drifts against the wall clock, so the mapping is put
// right again when it has strayed: while the speaker is silent, where the
// move is inaudible and shortens no tone, or at once when it has strayed
// far enough to make changes late. Kept free of SDL for the tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>

#include "host/host.h"

class SdlSpeakerWave {
 public:
  SdlSpeakerWave(int rate, int buffer_samples, int16_t amplitude)
      : rate_(rate),
        buffer_(buffer_samples),
        lead_(2 * buffer_samples + rate / 200),
        amplitude_(amplitude) {}

  // The speaker starts a tone of 1193180 / divisor Hz, or falls silent
  // (divisor 0), at machine time `time`. Times come in order.
  void Change(uint64_t time, uint32_t divisor) { pending_.push_back({time, divisor}); }

  // The next `count` samples, asked for at machine time `now`.
  void Render(uint64_t now, int16_t* out, int count) {
    Anchor(now);
    for (int i = 0; i < count; ++i) {
      const uint64_t position = played_ + i;
      while (!pending_.empty() && SamplePosition(pending_.front().time) <= position) {
        const uint32_t divisor = pending_.front().divisor;
        if (divisor_ == 0 && divisor != 0) phase_ = 0;  // a new count starts the counter afresh
        divisor_ = divisor;
        pending_.pop_front();
      }
      out[i] = Sample();
    }
    played_ += count;
  }

  int lead() const { return lead_; }

 private:
  struct Pending {
    uint64_t time;
    uint32_t divisor;
  };

  void Anchor(uint64_t now) {
    const int64_t error = int64_t(played_) - (anchor_sample_ + Samples(now, anchor_time_));
    const int64_t stray = error < 0 ? -error : error;
    const bool quiet = divisor_ == 0 && pending_.empty();
    if (!anchored_ || (quiet && stray > buffer_ / 4) || stray > buffer_) {
      anchored_ = true;
      anchor_time_ = now;
      anchor_sample_ = int64_t(played_);
    }
  }

  // Samples from machine time `from` to `to`; negative when `to` is earlier.
  int64_t Samples(uint64_t to, uint64_t from) const {
    const int64_t delta = int64_t(to - from);
    return delta * rate_ / int64_t(kMachineHz);
  }

  // Where a change at machine time `time` falls; a late one takes effect at
  // once.
  uint64_t SamplePosition(uint64_t time) const {
    const int64_t position = anchor_sample_ + lead_ + Samples(time, anchor_time_);
    return position < int64_t(played_) ? played_ : uint64_t(position);
  }

  int16_t Sample() {
    if (divisor_ == 0) return 0;
    const double period = divisor_;
    phase_ += double(kMachineHz) / rate_;
    if (phase_ >= period) phase_ = std::fmod(phase_, period);
    return phase_ < period / 2 ? amplitude_ : int16_t(-amplitude_);
  }

  const int rate_;
  const int buffer_;
  const int lead_;
  const int16_t amplitude_;

  std::deque<Pending> pending_;
  uint64_t played_ = 0;  // samples rendered so far
  bool anchored_ = false;
  uint64_t anchor_time_ = 0;   // the machine time at which...
  int64_t anchor_sample_ = 0;  // ...the device stood at this sample
  uint32_t divisor_ = 0;       // what sounds now; 0 silent
  double phase_ = 0;           // input cycles into the current period
};
