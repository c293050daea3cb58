// Counter 2's square wave as audio samples, band-limited: each edge of the
// wave is a step that contains nothing above the device's half rate, placed
// at its exact time between two samples, so a 5000 Hz cue (under ten
// samples a period) sounds as clean as a 200 Hz one, with no whistle of
// folded-back partials.
//
// Each speaker change carries its machine time and takes effect at its own
// sample: the sample the audio device reaches at that time plus a fixed lead
// longer than one buffer, so a change made just after the device took a
// buffer still lands in a later one. Changes are never snapped to a
// buffer's start; a change that ends or alters a sounding tone is placed
// from the change that started it, so a tone is as long as the machine made
// it, to a sample, however the mapping onto the device moves.
//
// The device's clock drifts against the wall clock. The mapping follows the
// device at once when it runs ahead (changes would come late), and when it
// has lagged for a while (latency would grow). A device whose clock runs
// fast plays through a long tone faster than the machine reaches the tone's
// end, so the lead grows by that device's gain over the longest tone. The
// window and the page share it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "pc/host.h"

// One edge of the square wave as a device hears it: a rise from 0 to 1 that
// passes its middle kDelay samples after the edge and is complete after
// kLength. A windowed sinc (Kaiser, about 95 dB stop band) integrated, its
// cut-off at 0.44 of the rate, so every partial that would fold back from
// above half the rate is gone; it is symmetric, so the middle of the rise is
// the edge's own time, delayed by a fixed kDelay, and nothing of it comes
// before the edge. Drawn once, at first use.
class BandLimitedStep {
 public:
  static constexpr int kLength = 64;  // samples that one edge touches
  static constexpr int kDelay = kLength / 2;
  static constexpr int kPhases = 512;  // table points a sample

  static const BandLimitedStep& Table() {
    static const BandLimitedStep table;
    return table;
  }

  // Adds `jump` times (rise - 1) at the kLength samples `x`, x + 1, ...
  // after an edge (0 <= x < 1) to the ring, the j-th at (first + j) & mask.
  void AddResidue(double x, double jump, double* ring, uint64_t first, uint64_t mask) const {
    const double at = x * kPhases;
    const int phase = std::min(int(at), kPhases - 1);
    const double part = at - phase;
    const float* point = rise_.data() + phase;
    for (int j = 0; j < kLength; ++j, point += kPhases) {
      const double rise = point[0] + part * (point[1] - point[0]);
      ring[(first + j) & mask] += jump * (rise - 1.0);
    }
  }

 private:
  BandLimitedStep() : rise_(kLength * kPhases + 1) {
    constexpr double kCutoff = 0.44;  // of the rate: the pass band ends near 19 kHz at 48000
    constexpr double kBeta = 9.5;     // the Kaiser window's shape: about 95 dB stop band
    const double scale = 1 / BesselI0(kBeta);
    auto pulse = [&](double u) {
      const double t = u - kDelay;
      const double w = 1 - (t / kDelay) * (t / kDelay);
      const double window = w > 0 ? BesselI0(kBeta * std::sqrt(w)) * scale : 0;
      const double arg = 2 * kCutoff * t;
      const double sinc = arg == 0 ? 1 : std::sin(M_PI * arg) / (M_PI * arg);
      return 2 * kCutoff * sinc * window;
    };
    // The rise is the pulse's running integral (trapezoids, kPhases a
    // sample), scaled so that it ends at exactly 1: a tone's steps then add
    // up to silence again exactly.
    double sum = 0, last = pulse(0);
    std::vector<double> rise(rise_.size());
    for (size_t k = 1; k < rise.size(); ++k) {
      const double next = pulse(double(k) / kPhases);
      sum += (last + next) / (2 * kPhases);
      rise[k] = sum;
      last = next;
    }
    for (size_t k = 0; k < rise.size(); ++k) rise_[k] = float(rise[k] / sum);
    rise_.back() = 1;
  }

  static double BesselI0(double x) {
    double term = 1, sum = 1;
    for (int k = 1; k < 50; ++k) {
      term *= (x / (2 * k)) * (x / (2 * k));
      sum += term;
      if (term < sum * 1e-17) break;
    }
    return sum;
  }

  std::vector<float> rise_;  // at k / kPhases samples after the edge
};

class SpeakerWave {
 public:
  // `amplitude`: the square wave's level in sample units (0 is silent).
  // `margin`: samples of lead beyond a buffer, for a change that reaches the
  // wave after its machine time (the machine woke late) and for a device
  // whose buffers are not taken at even times; 5 ms unless told.
  // `rest`: samples of silence after a tone's last ripple from which the
  // device may stop asking (Resting); a quarter of a second unless told.
  SpeakerWave(int rate, int buffer_samples, double amplitude, int margin = -1, int rest = -1)
      : rate_(rate),
        buffer_(buffer_samples),
        base_lead_(buffer_samples + (margin >= 0 ? margin : rate / 200)),
        longest_tone_(rate * 35 / 100),
        rest_after_(rest >= 0 ? rest : rate / 4),
        amplitude_(amplitude),
        step_(BandLimitedStep::Table()),
        ring_(kRingSize, 0.0) {}

  // The speaker starts a tone of 1193180 / divisor Hz, or falls silent
  // (divisor 0), at machine time `time`. Times come in order.
  void Change(uint64_t time, uint32_t divisor) { pending_.push_back({time, divisor}); }

  // The next `count` samples, asked for at machine time `now`.
  void Render(uint64_t now, int16_t* out, int count) {
    Anchor(now);
    if (divisor_ == 0 && pending_.empty() && played_ >= quiet_from_) {
      std::fill(out, out + count, int16_t(0));  // silence, rung out
      played_ += count;
      return;
    }
    for (int i = 0; i < count; ++i) {
      const uint64_t n = played_ + i;
      // The edges and changes that fall on this sample, in their order.
      for (;;) {
        const double change = pending_.empty() ? kLater : Place(pending_.front().time);
        const double edge = divisor_ ? next_edge_ : kLater;
        if (std::min(change, edge) > double(n)) break;
        if (change <= edge) {
          // A late change, whose sample has gone by, takes effect at once.
          Apply(change > double(n) - 1 ? change : double(n), n, pending_.front());
          pending_.pop_front();
        } else {
          Step(edge, n, -2 * level_);
          ++edge_count_;
          next_edge_ = tone_start_ + double(edge_count_) * half_period_;
        }
      }
      const double sample = level_ + ring_[n & kRingMask];
      ring_[n & kRingMask] = 0;
      out[i] = int16_t(std::lround(std::clamp(sample, -32767.0, 32767.0)));
    }
    played_ += count;
  }

  // Samples from a change's machine time to the sample at which its edge
  // begins, at least; its middle comes BandLimitedStep::kDelay later.
  int lead() const { return base_lead_ + allowance_; }

  // Samples rendered so far.
  uint64_t played() const { return played_; }

  // True once the speaker has been silent for the rest's length with
  // nothing to come: every further sample is 0 until the next change, and
  // the device may stop asking.
  bool Resting() const {
    return divisor_ == 0 && pending_.empty() && played_ >= quiet_from_ + rest_after_;
  }

  // The device stood still and plays on from now: the mapping starts again.
  void Resume() {
    if (run_known_) {
      past_samples_ += last_played_ - run_sample_;
      past_time_ += last_now_ - run_time_;
    }
    anchored_ = false;
    run_known_ = false;
    run_buffers_ = 0;
    resumed_ = true;
    rest_from_ = last_now_;
  }

  // The device runs a cycle of its own that goes on through its rests (a
  // sound server's graph), and starts again from a rest on that cycle.
  void KeepsItsCycle() {
    cycle_kept_ = true;
    cycle_found_ = kCycleFoundWakes;
  }

 private:
  struct Pending {
    uint64_t time;
    uint32_t divisor;
  };

  static constexpr uint64_t kRingSize = 128;  // more than BandLimitedStep::kLength
  static constexpr uint64_t kRingMask = kRingSize - 1;
  static constexpr double kLater = 1e300;
  static constexpr int kWindowBuffers = 8;
  // Wakes in a row after which a device that once did not keep its cycle
  // is taken to keep it again.
  static constexpr int kCycleFoundWakes = 2;

  void Anchor(uint64_t now) {
    // The device's speed against the machine over all its runs, once they
    // make half a second, and what a fast one gains over the longest tone.
    // A run counts from its eighth buffer: a device that has run dry takes
    // its first ones in a burst.
    if (++run_buffers_ == kWindowBuffers) {
      run_known_ = true;
      run_time_ = now;
      run_sample_ = played_;
    }
    const uint64_t previous = last_now_;
    last_now_ = now;
    last_played_ = played_;
    const uint64_t time = past_time_ + (run_known_ ? now - run_time_ : 0);
    if (time >= kMachineHz / 2) {
      const uint64_t samples = past_samples_ + (run_known_ ? played_ - run_sample_ : 0);
      const double speed = double(samples) / SamplesBetween(time, 0);
      allowance_ = int(std::clamp((speed - 1) * longest_tone_, 0.0, double(rate_ / 10)));
      measured_speed_ = speed;
    }
    if (Waking(now, previous)) return;
    const int64_t expected = anchor_sample_ + int64_t(DeviceSamples(now));
    const int64_t ahead = int64_t(played_) - expected;
    if (!anchored_ || ahead > 0) {
      anchored_ = true;
      anchor_time_ = now;
      anchor_sample_ = int64_t(played_);
      speed_ = FollowedSpeed();
      window_ahead_ = 0;
      window_count_ = 0;
      return;
    }
    // A device that takes its buffers in bursts is, between them, up to a
    // burst behind; only when every buffer of a while came late has the
    // device itself fallen behind, and the mapping moves back by the least
    // of those: by half a millisecond or more, so the steps stay small.
    window_ahead_ = window_count_ == 0 ? ahead : std::max(window_ahead_, ahead);
    if (++window_count_ < kWindowBuffers) return;
    if (window_ahead_ < -std::min(buffer_ / 4, rate_ / 2000)) anchor_sample_ += window_ahead_;
    window_count_ = 0;
    // The line goes on from here at the speed as measured now.
    anchor_sample_ += int64_t(DeviceSamples(now));
    anchor_time_ = now;
    speed_ = FollowedSpeed();
  }

  // A device that keeps its cycle through a rest (PipeWire's graph) takes
  // its first buffers after it at once, and plays them as if the first had
  // been taken at the last cycle before the wake: the mapping starts there,
  // and stays through the burst. The first buffer that comes on its own
  // shows whether the device did keep its cycle: it is taken at its word
  // from its first wake, and once it did not, its wakes are mapped as any
  // device's, from its first buffer on its own, until two in a row have
  // found the cycle kept. True while the burst lasts.
  bool Waking(uint64_t now, uint64_t previous) {
    const double cycle = buffer_ * double(kMachineHz) / rate_;
    if (!anchored_ && resumed_) {
      resumed_ = false;
      waking_ = true;
      const uint64_t last_cycle =
          rest_from_ + uint64_t(std::floor(double(now - rest_from_) / cycle) * cycle);
      cycle_wake_ = cycle_kept_ && cycle_found_ >= kCycleFoundWakes;
      if (cycle_wake_) {
        anchored_ = true;
        anchor_time_ = last_cycle;
        anchor_sample_ = int64_t(played_);
        window_ahead_ = 0;
        window_count_ = 0;
      }
      wake_cycle_ = last_cycle;
      wake_sample_ = played_;
      return cycle_wake_;
    }
    if (!waking_) return false;
    if (double(now - previous) < cycle / 2) return cycle_wake_;
    waking_ = false;
    const double off = double(played_) - double(wake_sample_) - SamplesBetween(now, wake_cycle_);
    const bool kept = std::abs(off) < buffer_ / 4;
    cycle_found_ = kept ? cycle_found_ + 1 : 0;
    // Mapped from the wake, or from a cycle the device did not keep (a wake
    // at the very edge of a cycle may be taken by the next), a device is
    // where its first buffer on its own says: a burst may have filled more
    // or less of what it holds (a sound server woken before it ran dry takes
    // fewer), which the wake cannot tell. A woken cue placed a lead of two
    // buffers or more after its wake comes after the burst, and is placed
    // from here.
    if (!cycle_wake_ || !kept) anchored_ = false;
    return false;
  }

  // A clock within half a per cent of the machine's is a real device's (or
  // a burst's noise in the measure) and is taken as exact; one further off
  // has none of its own, and is followed at its speed.
  double FollowedSpeed() const {
    return std::abs(measured_speed_ - 1) > 0.005 ? std::clamp(measured_speed_, 0.9, 1.1) : 1;
  }

  // Samples from machine time `from` to `to`; negative when `to` is earlier.
  double SamplesBetween(uint64_t to, uint64_t from) const {
    return double(int64_t(to - from)) * rate_ / double(kMachineHz);
  }

  // Samples the device plays from the anchor to machine time `time`, at its
  // own speed: a slow device, followed, needs no steps back.
  double DeviceSamples(uint64_t time) const { return speed_ * SamplesBetween(time, anchor_time_); }

  // The exact sample position of a change at machine time `time`: from the
  // change that started the sounding tone, or else from the mapping onto
  // the device; never before the change before it.
  double Place(uint64_t time) const {
    const double position = divisor_ ? last_position_ + SamplesBetween(time, last_time_)
                                     : double(anchor_sample_ + lead()) + DeviceSamples(time);
    return std::max(position, last_position_);
  }

  void Apply(double position, uint64_t n, const Pending& change) {
    last_position_ = position;
    last_time_ = change.time;
    divisor_ = change.divisor;
    if (divisor_ == 0) {
      Step(position, n, -level_);
      quiet_from_ = n + BandLimitedStep::kLength;
      return;
    }
    // A new count starts the counter afresh, its output high.
    Step(position, n, amplitude_ - level_);
    tone_start_ = position;
    half_period_ = divisor_ * 0.5 * rate_ / double(kMachineHz);
    edge_count_ = 1;
    next_edge_ = tone_start_ + half_period_;
  }

  // The wave jumps by `jump` at `position`, which lies in (n - 1, n].
  void Step(double position, uint64_t n, double jump) {
    if (jump == 0) return;
    step_.AddResidue(double(n) - position, jump, ring_.data(), n, kRingMask);
    level_ += jump;
  }

  const int rate_;
  const int buffer_;
  const int base_lead_;
  const int longest_tone_;  // a miss tone: 30 ticks at 100 a second, with room
  const int rest_after_;
  const double amplitude_;
  const BandLimitedStep& step_;

  std::deque<Pending> pending_;
  uint64_t played_ = 0;  // samples rendered so far
  bool anchored_ = false;
  uint64_t anchor_time_ = 0;   // the machine time at which...
  int64_t anchor_sample_ = 0;  // ...the device stood at this sample
  int64_t window_ahead_ = 0;   // the most the device was ahead in this window...
  int window_count_ = 0;       // ...of this many buffers
  int run_buffers_ = 0;        // buffers in this run of the device
  bool run_known_ = false;
  uint64_t run_time_ = 0;      // the machine time at which the device's run...
  uint64_t run_sample_ = 0;    // ...stood at this sample
  uint64_t last_now_ = 0;      // the machine time of the last buffer...
  uint64_t last_played_ = 0;   // ...and its first sample
  uint64_t past_samples_ = 0;  // the device's earlier runs: samples played...
  uint64_t past_time_ = 0;     // ...in this much machine time
  int allowance_ = 0;          // what a fast device gains over the longest tone
  bool cycle_kept_ = false;    // the device's cycle may go on through a rest...
  int cycle_found_ = 0;        // ...and did, this many wakes in a row
  bool resumed_ = false;       // the device has rested, and plays on
  bool waking_ = false;        // its first buffers since are coming...
  bool cycle_wake_ = false;    // ...and are mapped from its cycle
  uint64_t rest_from_ = 0;     // ...after its last buffer before the rest
  uint64_t wake_cycle_ = 0;    // its last cycle before the wake...
  uint64_t wake_sample_ = 0;   // ...and the sample it played on from
  double measured_speed_ = 1;  // the device's samples a nominal sample's time...
  double speed_ = 1;           // ...and as the mapping follows it from the anchor

  // The square wave: its level without the edges' ripple, and its edges.
  uint32_t divisor_ = 0;  // what sounds now; 0 silent
  double level_ = 0;
  double tone_start_ = 0;
  double half_period_ = 0;
  int64_t edge_count_ = 0;  // edges since the tone started
  double next_edge_ = 0;
  double last_position_ = 0;  // where the last change took effect...
  uint64_t last_time_ = 0;    // ...and its machine time
  uint64_t quiet_from_ = 0;   // the last step has rung out by this sample
  std::vector<double> ring_;  // the edges' ripple still to come, by sample
};

// The square wave's level at `volume` (FALLDOWNS_VOLUME, settings.h): it
// follows the square of the setting, which the ear hears as even steps, and
// at 100 the loudest cue's ripple still stays below full scale.
inline double VolumeAmplitude(int volume) {
  constexpr double kFullLevel = 32767 / 1.25;
  return kFullLevel * (volume / 100.0) * (volume / 100.0);
}
