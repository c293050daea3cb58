// The speaker's square wave as the audio device plays it: clean of folded
// partials at every pitch the game uses, and cues keep the start and length
// the machine gave them, whatever the device's buffers and however its clock
// drifts against the wall clock.
#include "host/speaker_wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kAmplitude = 5000;
constexpr int kDelay = BandLimitedStep::kDelay;

struct SpeakerChange {
  double seconds;
  uint32_t divisor;
};

uint64_t MachineTime(double seconds) {
  return uint64_t(seconds * kMachineHz);
}

// Plays `seconds` of audio. The device takes a buffer whenever its own clock,
// `speed` times as fast as the wall clock, has used up the last one, or
// `burst` buffers at once; each change reaches the wave when the wall clock
// passes its time, as the machine makes it.
std::vector<int16_t> Play(const std::vector<SpeakerChange>& changes, int buffer, double speed,
                          double seconds, double amplitude = kAmplitude, int burst = 1,
                          int* lead = nullptr) {
  SpeakerWave wave(kRate, buffer, amplitude);
  std::vector<int16_t> samples;
  size_t next = 0;
  for (int64_t k = 0; samples.size() < size_t(seconds * kRate); ++k) {
    const double wall = double(k / burst * burst) * buffer / kRate / speed;
    for (; next < changes.size() && changes[next].seconds <= wall; ++next) {
      wave.Change(MachineTime(changes[next].seconds), changes[next].divisor);
    }
    samples.resize(samples.size() + buffer);
    wave.Render(MachineTime(wall), samples.data() + samples.size() - buffer, buffer);
  }
  if (lead) *lead = wave.lead();
  return samples;
}

struct Tone {
  int64_t start, length;
};

// The stretches of sound between silences of 2 ms or more. Each edge is a
// rise through the middle of its step kDelay samples after the edge, so a
// tone starts where it first reaches half its level and ends where it last
// leaves it, both kDelay late.
std::vector<Tone> Tones(const std::vector<int16_t>& samples) {
  std::vector<Tone> tones;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) continue;
    size_t end = i, quiet = 0;
    int64_t first = -1, last = -1;
    for (; end < samples.size() && quiet < kRate / 500; ++end) {
      quiet = samples[end] == 0 ? quiet + 1 : 0;
      if (std::abs(samples[end]) >= kAmplitude / 2) {
        if (first < 0) first = int64_t(end);
        last = int64_t(end);
      }
    }
    if (first >= 0) tones.push_back({first - kDelay, last - first + 1});
    i = end;
  }
  return tones;
}

// Every cue heard a lead after its change, the same within 0.2 ms (the
// leads in seconds).
void ExpectOneLead(const std::vector<double>& leads) {
  const auto [least, most] = std::minmax_element(leads.begin(), leads.end());
  EXPECT_LT(*most - *least, 0.0002)
      << "leads from " << *least * 1000 << " to " << *most * 1000 << " ms";
}

TEST(SpeakerWave, CueStartsAndEndsAtItsOwnSample) {
  struct Case {
    int buffer;
    double speed;
  };
  const Case cases[] = {{256, 1.0},  {256, 1.04}, {512, 1.0},  {512, 1.04},
                        {512, 0.96}, {2048, 1.0}, {4096, 1.04}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "buffer " << c.buffer << ", speed " << c.speed);
    // A 70 ms cue of 130 Hz.
    const std::vector<Tone> tones = Tones(Play({{1.0, 9178}, {1.07, 0}}, c.buffer, c.speed, 2));
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_NEAR(tones[0].length, 3360, 1);  // 70 ms
    if (c.speed == 1.0) {
      const SpeakerWave wave(kRate, c.buffer, kAmplitude);
      EXPECT_NEAR(tones[0].start, 1.0 * kRate + wave.lead(), 1);
    }
  }
}

TEST(SpeakerWave, DriftingDeviceKeepsEveryCueAndNoGrowingDelay) {
  // A 200 Hz cue every 0.25 s for 20 s on a device running 4 % fast or slow:
  // without putting the mapping right, the later cues would come ever later
  // or be cut to the buffer grid.
  std::vector<SpeakerChange> changes;
  for (int i = 0; i < 80; ++i) {
    changes.push_back({0.5 + i * 0.25, 5965});
    changes.push_back({0.5 + i * 0.25 + 0.043, 0});
  }
  for (double speed : {1.04, 0.96}) {
    SCOPED_TRACE(testing::Message() << "speed " << speed);
    const std::vector<int16_t> samples = Play(changes, 512, speed, 22);
    const std::vector<Tone> tones = Tones(samples);
    ASSERT_EQ(tones.size(), 80u);
    const SpeakerWave wave(kRate, 512, kAmplitude);
    // Within the lead, plus what a fast device gains over a miss tone's
    // 0.35 s, plus the buffer and a half that a slow one may lag before the
    // mapping follows it.
    const double latest = wave.lead() + std::max(0.0, speed - 1) * 0.35 * kRate + 1.5 * 512;
    for (size_t i = 0; i < tones.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "cue " << i);
      EXPECT_NEAR(tones[i].length, 2064, 1);  // 43 ms
      // Where the device's own clock stood when the machine started the cue.
      const double device = changes[2 * i].seconds * speed * kRate;
      EXPECT_GE(tones[i].start, device);
      EXPECT_LE(tones[i].start, device + latest);
    }
  }
}

TEST(SpeakerWave, DeviceWithoutAClockKeepsEveryCueAtOneLead) {
  // A device that sleeps whole milliseconds between buffers runs some per
  // cent slow or fast. Once its speed is known (half a second of play), the
  // mapping follows it: every cue keeps one lead to within a millisecond,
  // where steps back would move the cues about by a buffer's quarter.
  std::vector<SpeakerChange> changes;
  for (int i = 0; i < 40; ++i) {
    changes.push_back({0.5 + i * 0.25, 5965});
    changes.push_back({0.5 + i * 0.25 + 0.043, 0});
  }
  for (double speed : {0.966, 0.99, 1.03}) {
    SCOPED_TRACE(testing::Message() << "speed " << speed);
    const std::vector<Tone> tones = Tones(Play(changes, 240, speed, 11));
    ASSERT_EQ(tones.size(), 40u);
    std::vector<double> leads;
    for (size_t i = 4; i < tones.size(); ++i) {
      EXPECT_NEAR(tones[i].length, 2064, 1);
      leads.push_back(tones[i].start - changes[2 * i].seconds * speed * kRate);
    }
    const auto [least, most] = std::minmax_element(leads.begin(), leads.end());
    EXPECT_LE(*most - *least, kRate / 1000) << "leads from " << *least << " to " << *most;
  }
}

TEST(SpeakerWave, DeviceThatTakesBuffersInBurstsKeepsCuesSteady) {
  // Two or three buffers at a time: between bursts the device is up to a
  // burst behind, which must neither move the cues about nor add much lead.
  std::vector<SpeakerChange> changes;
  for (int i = 0; i < 20; ++i) {
    changes.push_back({0.5 + i * 0.25, 5965});
    changes.push_back({0.5 + i * 0.25 + 0.043, 0});
  }
  for (int burst : {2, 3}) {
    SCOPED_TRACE(testing::Message() << "burst " << burst);
    int lead = 0;
    const std::vector<Tone> tones = Tones(Play(changes, 240, 1.0, 6, kAmplitude, burst, &lead));
    ASSERT_EQ(tones.size(), 20u);
    // What a burst's place at the ends of the measure leaves: under 1 ms.
    EXPECT_LE(lead, SpeakerWave(kRate, 240, kAmplitude).lead() + kRate / 1000);
    for (size_t i = 0; i < tones.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "cue " << i);
      EXPECT_NEAR(tones[i].length, 2064, 1);
      const double machine = changes[2 * i].seconds * kRate;
      EXPECT_NEAR(tones[i].start - machine, tones[0].start - changes[0].seconds * kRate,
                  240 * burst)
          << "cue start wanders";
    }
  }
}

TEST(SpeakerWave, LongToneKeepsItsLengthOnADriftingDevice) {
  // The miss sequence at 100 ticks a second: tones of 30 ticks, 100 and 130
  // Hz by turns, more than 50 ticks apart. A device 5 % fast plays through a
  // tone 15 ms faster than the machine reaches its end.
  std::vector<SpeakerChange> changes;
  for (int i = 0; i < 12; ++i) {
    changes.push_back({2.0 + i * 0.51, i % 2 ? 9178u : 11931u});
    changes.push_back({2.0 + i * 0.51 + 0.3, 0});
  }
  for (int buffer : {256, 512}) {
    for (double speed : {1.05, 0.95, 1.0}) {
      SCOPED_TRACE(testing::Message() << "buffer " << buffer << ", speed " << speed);
      const std::vector<Tone> tones = Tones(Play(changes, buffer, speed, 9));
      ASSERT_EQ(tones.size(), 12u);
      for (size_t i = 0; i < tones.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "tone " << i);
        EXPECT_NEAR(tones[i].length, 14400, 1);  // 300 ms
      }
    }
  }
}

TEST(SpeakerWave, ToneHasTheCountersPitch) {
  const std::vector<int16_t> samples = Play({{0.1, 1193}, {1.1, 0}}, 512, 1.0, 1.5);
  // Rises from below half the level to above it; the ripple at the edges
  // and the tone's end never crosses half.
  int rises = 0;
  bool low = false;
  for (int16_t sample : samples) {
    if (sample <= -kAmplitude / 2) low = true;
    if (sample >= kAmplitude / 2 && low) ++rises, low = false;
  }
  EXPECT_NEAR(rises, 1000, 1);  // 1193180 / 1193 = 1000.15 Hz
}

// The spectrum of `x` in dB against its strongest bin, through a
// four-term Blackman-Harris window (side lobes below -92 dB).
std::vector<double> Spectrum(const std::vector<int16_t>& x) {
  const size_t n = x.size();
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = 2 * M_PI * double(i) / double(n);
    const double w =
        0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    a[i] = x[i] * w;
  }
  // Radix-2 in place: bit reversal, then the butterflies.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1) {
    const std::complex<double> turn = std::polar(1.0, -2 * M_PI / double(length));
    for (size_t i = 0; i < n; i += length) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < length / 2; ++k, w *= turn) {
        const std::complex<double> u = a[i + k], v = a[i + k + length / 2] * w;
        a[i + k] = u + v;
        a[i + k + length / 2] = u - v;
      }
    }
  }
  std::vector<double> db(n / 2 + 1);
  double strongest = 0;
  for (size_t k = 0; k < db.size(); ++k) strongest = std::max(strongest, std::norm(a[k]));
  for (size_t k = 0; k < db.size(); ++k)
    db[k] = 10 * std::log10(std::max(std::norm(a[k]), 1e-30) / strongest);
  return db;
}

TEST(SpeakerWave, EveryCuePitchIsFreeOfFoldedPartials) {
  // The divisors of the game's cues: 5000, 1000, 600, 400, 200, 130, 100 Hz.
  // A naive square wave folds its partials above 24 kHz back into the band,
  // the 5000 Hz cue's at 22.9, 12.9, 2.9 and 7.2 kHz only 14 dB below the
  // tone.
  constexpr size_t kPoints = 65536;  // 1.37 s, bins of 0.73 Hz
  for (uint32_t divisor : {238u, 1193u, 1988u, 2982u, 5965u, 9178u, 11931u}) {
    SCOPED_TRACE(testing::Message() << "divisor " << divisor);
    const std::vector<int16_t> samples = Play({{0.1, divisor}}, 512, 1.0, 1.6);
    const std::vector<int16_t> steady(samples.end() - kPoints, samples.end());
    const std::vector<double> db = Spectrum(steady);
    const double hz = double(kMachineHz) / divisor;
    const double bin = double(kRate) / kPoints;
    // The window's main lobe spans four bins either side of a partial.
    double worst = -400, worst_at = 0, fundamental = -400;
    for (size_t k = 0; k < db.size(); ++k) {
      const double f = k * bin;
      const double harmonic = std::round(f / hz) * hz;
      if (std::abs(f - hz) <= 6 * bin) fundamental = std::max(fundamental, db[k]);
      if (std::abs(f - harmonic) <= 6 * bin) continue;
      if (db[k] > worst) worst = db[k], worst_at = f;
    }
    EXPECT_EQ(fundamental, 0) << "the tone itself is the strongest partial";
    EXPECT_LE(worst, -60) << "a partial at " << worst_at << " Hz";
  }
}

TEST(SpeakerWave, ToneKeepsTheSquareWavesLevel) {
  // Band-limiting takes only what lies above the band: the 5000 Hz cue's
  // fundamental is as strong as a square wave's, 4 / pi of its level, and
  // the ripple at the edges stays within a quarter above it.
  const std::vector<int16_t> samples = Play({{0.1, 238}}, 512, 1.0, 0.5);
  double cosine = 0, sine = 0;
  const double hz = double(kMachineHz) / 238;
  const size_t from = samples.size() - kRate / 4;  // a whole number of periods near enough
  int16_t peak = 0;
  for (size_t i = from; i < samples.size(); ++i) {
    const double t = 2 * M_PI * hz * double(i) / kRate;
    cosine += samples[i] * std::cos(t);
    sine += samples[i] * std::sin(t);
    peak = std::max<int16_t>(peak, int16_t(std::abs(samples[i])));
  }
  const double fundamental = 2 * std::hypot(cosine, sine) / double(samples.size() - from);
  EXPECT_NEAR(fundamental / (4 / M_PI * kAmplitude), 1, 0.01);
  EXPECT_LE(peak, 1.25 * kAmplitude);
}

TEST(SpeakerWave, LateChangeTakesEffectAtOnceInsteadOfBeingLost) {
  SpeakerWave wave(kRate, 512, kAmplitude);
  std::vector<int16_t> buffer(512);
  const uint64_t now = MachineTime(1.0);
  wave.Render(now, buffer.data(), 512);
  // Made long before the device's position: it cannot sound at its time.
  wave.Change(now - MachineTime(0.5), 1193);
  wave.Render(now + MachineTime(512.0 / kRate), buffer.data(), 512);
  EXPECT_NE(buffer[kDelay + 2], 0);
  EXPECT_NE(buffer[511], 0);
}

TEST(SpeakerWave, RestsAfterItsSilenceAndResumesOnTime) {
  // A quarter of a second unless told (the page), and as the window asks.
  for (const int rest : {-1, kRate / 25}) {
    SCOPED_TRACE(testing::Message() << "rest " << rest);
    const double rest_s = rest < 0 ? 0.25 : double(rest) / kRate;
    SpeakerWave wave(kRate, 256, kAmplitude, -1, rest);
    std::vector<int16_t> buffer(256);
    uint64_t played = 0;
    auto render = [&](uint64_t now) {
      wave.Render(now, buffer.data(), 256);
      played += 256;
    };
    auto device_time = [&] { return MachineTime(double(played) / kRate); };
    wave.Change(MachineTime(0.1), 238);
    wave.Change(MachineTime(0.15), 0);
    // The tone ends a lead after 0.15 s, its ripple a step later.
    const double tail = 0.15 + double(wave.lead() + BandLimitedStep::kLength) / kRate;
    std::vector<int16_t> samples;
    while (device_time() < MachineTime(tail + rest_s) - MachineTime(256.0 / kRate)) {
      render(device_time());
      samples.insert(samples.end(), buffer.begin(), buffer.end());
      ASSERT_FALSE(wave.Resting()) << "at " << double(played) / kRate << " s";
    }
    while (!wave.Resting()) {
      render(device_time());
      samples.insert(samples.end(), buffer.begin(), buffer.end());
      ASSERT_LT(device_time(), MachineTime(tail + rest_s + 0.02)) << "still not resting";
    }
    // All of the tone, to its last ripple, was rendered before the rest.
    const std::vector<Tone> heard = Tones(samples);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NEAR(heard[0].length, 2400, 1);
    for (int16_t sample : buffer) ASSERT_EQ(sample, 0);

    // The device stands still for three seconds; a cue wakes it, and it
    // starts the lead after the cue's time wherever the device now stands.
    const uint64_t cue = device_time() + MachineTime(3.0);
    wave.Change(cue, 1193);
    EXPECT_FALSE(wave.Resting());
    wave.Resume();
    const uint64_t resumed = played;
    samples.clear();
    for (int k = 0; k < 8; ++k) {
      render(cue + MachineTime(k * 256.0 / kRate));
      samples.insert(samples.end(), buffer.begin(), buffer.end());
    }
    const std::vector<Tone> tones = Tones(samples);
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_NEAR(tones[0].start, wave.lead(), 1) << "the device resumed at sample " << resumed;
  }
}

TEST(SpeakerWave, CueAfterARestKeepsItsLeadOnADeviceThatKeepsItsCycle) {
  // A sound server's graph runs on through the speaker's rests, a buffer a
  // cycle. Woken by a cue, the device takes two buffers at once, then one
  // on the second cycle after the wake, and so on; it plays what it took
  // at a cycle a fixed while after it, and the two it took at once as the
  // two before the next. Every cue must keep one lead, whenever in the
  // cycle it woke the device, from the first wake on, and a wake just
  // before a cycle's edge is taken by the next cycle; a cue at a regular
  // buffer is the measure. A device that starts its cycle afresh at each
  // wake instead is found out at its first, and its later cues keep one
  // lead too, mapped from where its first buffer on its own stands. The
  // lead is the window's on PipeWire: two buffers and 1.5 ms.
  constexpr int kBuffer = 128;
  const double cycle = double(kBuffer) / kRate;
  struct Case {
    int rest;
    bool kept;
  };
  for (const Case c : {Case{-1, true}, Case{kRate / 25, true}, Case{kRate / 25, false}}) {
    SCOPED_TRACE(testing::Message() << "rest " << c.rest << (c.kept ? ", cycle kept" : ", afresh"));
    SpeakerWave wave(kRate, kBuffer, kAmplitude, kBuffer + kRate * 3 / 2000, c.rest);
    wave.KeepsItsCycle();
    std::vector<SpeakerChange> changes;
    for (int i = 0; i < 14; ++i) {
      // Each at another point of the cycle; the last two just before and
      // just after an edge.
      const double edge = std::ceil((0.5 + i * 0.7) / cycle) * cycle;
      const double at =
          i < 12 ? 0.5 + i * 0.7 + i * 0.00041 : edge + (i == 12 ? -0.00008 : 0.00003);
      changes.push_back({at, 1193});
      changes.push_back({at + 0.05, 0});
      if (i % 3 != 2) continue;
      // And one while the device still plays on from the last.
      changes.push_back({at + 0.08, 1193});
      changes.push_back({at + 0.13, 0});
    }
    struct Fill {
      double time;
      uint64_t first;
      bool burst;
    };
    std::vector<Fill> fills;
    std::vector<int16_t> samples;
    size_t next = 0;
    auto fill = [&](double time, bool burst) {
      for (; next < changes.size() && changes[next].seconds <= time; ++next) {
        wave.Change(MachineTime(changes[next].seconds), changes[next].divisor);
      }
      fills.push_back({time, samples.size(), burst});
      samples.resize(samples.size() + kBuffer);
      wave.Render(MachineTime(time), samples.data() + samples.size() - kBuffer, kBuffer);
    };
    for (double time = 0; next < changes.size() || time < changes.back().seconds + 0.1;) {
      fill(time, false);
      time += cycle;
      if (!wave.Resting() || next == changes.size()) continue;
      const double wake = changes[next].seconds;
      wave.Resume();
      fill(wake, true);
      fill(wake, true);
      // A burst from a tenth of a millisecond before an edge on is the
      // edge's cycle's.
      time = c.kept ? (std::floor((wake + 0.0001) / cycle) + 2) * cycle : wake + 2 * cycle;
    }
    // When a sample reaches the speaker, as the regular buffer after it says.
    auto heard = [&](int64_t sample) {
      size_t i = 0;
      while (i + 1 < fills.size() && int64_t(fills[i + 1].first) <= sample) ++i;
      while (fills[i].burst) ++i;
      return fills[i].time + double(sample - int64_t(fills[i].first)) / kRate;
    };
    const std::vector<Tone> tones = Tones(samples);
    ASSERT_EQ(tones.size(), 18u);
    std::vector<double> leads;
    for (size_t i = 0; i < tones.size(); ++i) {
      EXPECT_NEAR(tones[i].length, 2400, 1);
      // The afresh device's first wake is taken at its word.
      if (c.kept || i > 0) {
        leads.push_back(heard(tones[i].start) - changes[2 * i].seconds);
      }
    }
    ExpectOneLead(leads);
  }
}

TEST(SpeakerWave, CueAfterARestKeepsItsLeadOnADeviceThatHoldsAQueue) {
  // A sound server that holds four buffers (pulseaudio's): it asks for one
  // whenever it holds three or fewer, plays on what it holds while the
  // callback sleeps, and runs dry. A cue that wakes it before it has run
  // dry finds some of the queue still to play: it takes fewer buffers at
  // once than a dry one, and every cue must keep one lead all the same.
  constexpr int kBuffer = 256;
  constexpr int kTarget = 4 * kBuffer;
  SpeakerWave wave(kRate, kBuffer, kAmplitude, -1, kRate / 25);
  std::vector<SpeakerChange> changes;
  double at = 0.5;
  for (int i = 0; i < 24; ++i) {
    changes.push_back({at, 1193});
    changes.push_back({at + 0.05, 0});
    at += 0.05 + 0.02 + i * 0.005;  // gaps of 20 to 135 ms
  }
  std::vector<double> heard_at;  // when each buffer's first sample is heard
  std::vector<int16_t> samples;
  size_t next = 0;
  double time = 0, dry = 0;  // the device runs dry at `dry`
  while (next < changes.size() || time < changes.back().seconds + 0.2) {
    for (; next < changes.size() && changes[next].seconds <= time; ++next) {
      wave.Change(MachineTime(changes[next].seconds), changes[next].divisor);
    }
    samples.resize(samples.size() + kBuffer);
    wave.Render(MachineTime(time), samples.data() + samples.size() - kBuffer, kBuffer);
    heard_at.push_back(std::max(time, dry));
    dry = heard_at.back() + double(kBuffer) / kRate;
    // The next ask: once it holds three buffers or fewer, at once if so now.
    time = std::max(time, dry - double(kTarget - kBuffer) / kRate);
    if (!wave.Resting() || next == changes.size()) continue;
    time = changes[next].seconds;  // the cue wakes the callback
    wave.Resume();
  }
  const std::vector<Tone> tones = Tones(samples);
  ASSERT_EQ(tones.size(), 24u);
  std::vector<double> leads;
  for (size_t i = 0; i < tones.size(); ++i) {
    EXPECT_NEAR(tones[i].length, 2400, 1);
    const size_t buffer = size_t(tones[i].start) / kBuffer;
    const double heard = heard_at[buffer] + double(tones[i].start % kBuffer) / kRate;
    leads.push_back(heard - changes[2 * i].seconds);
  }
  ExpectOneLead(leads);
}

TEST(SpeakerWave, VolumeSetsTheLevelAndZeroIsSilent) {
  for (int volume : {0, 1, 30, 100}) {
    SCOPED_TRACE(testing::Message() << "volume " << volume);
    const std::vector<int16_t> samples = Play({{0.1, 238}, {0.2, 0}, {0.3, 11931}, {0.4, 0}}, 512,
                                              1.0, 0.5, VolumeAmplitude(volume));
    int peak = 0;
    for (int16_t sample : samples) peak = std::max(peak, std::abs(int(sample)));
    if (volume == 0) {
      EXPECT_EQ(peak, 0);
    } else {
      EXPECT_GT(peak, 0);
      EXPECT_LT(peak, 32767) << "clipped";
    }
  }
  EXPECT_LT(VolumeAmplitude(29), VolumeAmplitude(30));
}

}  // namespace
