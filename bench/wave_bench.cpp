// What the audio thread spends on a buffer of the band-limited speaker wave:
// the 5000 Hz cue (an edge every 4.8 samples), the 200 Hz one, and silence.
// A buffer is 256 samples, 5.3 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "host/settings.h"
#include "host/speaker_wave.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBuffer = 256;

void BM_WaveBuffer(benchmark::State& state) {
  const uint32_t divisor = uint32_t(state.range(0));
  SpeakerWave wave(kRate, kBuffer, VolumeAmplitude(kDefaultVolume));
  std::vector<int16_t> out(kBuffer);
  if (divisor) wave.Change(0, divisor);
  uint64_t buffers = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    wave.Render(buffers * kBuffer * kMachineHz / kRate, out.data(), kBuffer);
    benchmark::DoNotOptimize(out.data());
    ++buffers;
  }
  // The share of one core that playing this sound takes: the time a buffer
  // times 187.5 buffers a second, in per cent.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["core_percent"] = seconds / double(buffers) * kRate / kBuffer * 100;
}
BENCHMARK(BM_WaveBuffer)->Arg(238)->Arg(5965)->Arg(0);

}  // namespace
