// The speaker's square wave as the audio device plays it: cues keep the
// start and length the machine gave them, whatever the device's buffers and
// however its clock drifts against the wall clock.
#include "host/sdl_wave.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int16_t kAmplitude = 5000;

struct SpeakerChange {
  double seconds;
  uint32_t divisor;
};

uint64_t MachineTime(double seconds) {
  return uint64_t(seconds * kMachineHz);
}

// Plays `seconds` of audio. The device takes a buffer whenever its own clock,
// `speed` times as fast as the wall clock, has used up the last one; each
// change reaches the wave when the wall clock passes its time, as the
// machine makes it.
std::vector<int16_t> Play(const std::vector<SpeakerChange>& changes, int buffer, double speed,
                          double seconds) {
  SdlSpeakerWave wave(kRate, buffer, kAmplitude);
  std::vector<int16_t> samples;
  size_t next = 0;
  for (int64_t k = 0; samples.size() < size_t(seconds * kRate); ++k) {
    const double wall = double(k) * buffer / kRate / speed;
    for (; next < changes.size() && changes[next].seconds <= wall; ++next) {
      wave.Change(MachineTime(changes[next].seconds), changes[next].divisor);
    }
    samples.resize(samples.size() + buffer);
    wave.Render(MachineTime(wall), samples.data() + samples.size() - buffer, buffer);
  }
  return samples;
}

struct Tone {
  int64_t start, length;
};

// The stretches of sound between silences.
std::vector<Tone> Tones(const std::vector<int16_t>& samples) {
  std::vector<Tone> tones;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) continue;
    const size_t start = i;
    while (i < samples.size() && samples[i] != 0) ++i;
    tones.push_back({int64_t(start), int64_t(i - start)});
  }
  return tones;
}

TEST(SdlWave, CueStartsAndEndsAtItsOwnSample) {
  struct Case {
    int buffer;
    double speed;
  };
  const Case cases[] = {{512, 1.0}, {512, 1.04}, {512, 0.96}, {2048, 1.0}, {4096, 1.04}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "buffer " << c.buffer << ", speed " << c.speed);
    // A 70 ms cue of 1000 Hz.
    const std::vector<Tone> tones = Tones(Play({{1.0, 1193}, {1.07, 0}}, c.buffer, c.speed, 2));
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_NEAR(tones[0].length, 3360, 1);  // 70 ms
    if (c.speed == 1.0) {
      const SdlSpeakerWave wave(kRate, c.buffer, kAmplitude);
      EXPECT_NEAR(tones[0].start, 1.0 * kRate + wave.lead(), 1);
    }
  }
}

TEST(SdlWave, DriftingDeviceKeepsEveryCueAndNoGrowingDelay) {
  // A cue every 0.25 s for 20 s on a device running 4 % fast: without
  // putting the mapping right, the later cues would come late and be cut
  // to the buffer grid.
  std::vector<SpeakerChange> changes;
  for (int i = 0; i < 80; ++i) {
    changes.push_back({0.5 + i * 0.25, 238});
    changes.push_back({0.5 + i * 0.25 + 0.043, 0});
  }
  for (double speed : {1.04, 0.96}) {
    SCOPED_TRACE(testing::Message() << "speed " << speed);
    const std::vector<int16_t> samples = Play(changes, 512, speed, 22);
    const std::vector<Tone> tones = Tones(samples);
    ASSERT_EQ(tones.size(), 80u);
    const SdlSpeakerWave wave(kRate, 512, kAmplitude);
    for (size_t i = 0; i < tones.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "cue " << i);
      EXPECT_NEAR(tones[i].length, 2064, 1);  // 43 ms
      // Where the device's own clock stood when the machine started the cue.
      const double device = changes[2 * i].seconds * speed * kRate;
      EXPECT_GE(tones[i].start, device);
      EXPECT_LE(tones[i].start, device + 2 * wave.lead());
    }
  }
}

TEST(SdlWave, ToneHasTheCountersPitch) {
  const std::vector<int16_t> samples = Play({{0.1, 1193}, {1.1, 0}}, 512, 1.0, 1.5);
  int rises = 0;
  for (size_t i = 1; i < samples.size(); ++i) rises += samples[i] > 0 && samples[i - 1] <= 0;
  EXPECT_NEAR(rises, 1000, 1);  // 1193180 / 1193 = 1000.15 Hz
  for (int16_t sample : samples)
    ASSERT_TRUE(sample == 0 || sample == kAmplitude || sample == -kAmplitude);
}

TEST(SdlWave, LateChangeTakesEffectAtOnceInsteadOfBeingLost) {
  SdlSpeakerWave wave(kRate, 512, kAmplitude);
  std::vector<int16_t> buffer(512);
  const uint64_t now = MachineTime(1.0);
  wave.Render(now, buffer.data(), 512);
  // Made long before the device's position: it cannot sound at its time.
  wave.Change(now - MachineTime(0.5), 1193);
  wave.Render(now + MachineTime(512.0 / kRate), buffer.data(), 512);
  EXPECT_NE(buffer[0], 0);
  EXPECT_NE(buffer[511], 0);
}

}  // namespace
