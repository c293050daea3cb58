// How fast the headless host plays the game: machine seconds of the title
// screen left idle, then the quit key, in a directory of its own. And how
// often the game's tick handler runs in play and in the pause, counted in
// machine time.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/elements.h"
#include "host/headless/headless.h"
#include "machine/timer.h"
#include "pc/cpu.h"

namespace {

namespace fs = std::filesystem;

// A directory of its own with a blank picture, for as long as it lives.
class Scratch {
 public:
  Scratch() : previous_(fs::current_path()) {
    char pattern[] = "/tmp/headless_bench.XXXXXX";
    if (!mkdtemp(pattern)) return;
    path_ = pattern;
    fs::current_path(path_);
    std::ofstream("fall.pic", std::ios::binary) << std::string(64000, '\0');
  }
  ~Scratch() {
    fs::current_path(previous_);
    if (!path_.empty()) fs::remove_all(path_);
  }
  bool ok() const { return !path_.empty(); }

 private:
  fs::path previous_;
  fs::path path_;
};

void BM_IdleMenu(benchmark::State& state) {
  Scratch scratch;
  if (!scratch.ok()) {
    state.SkipWithError("no temporary directory");
    return;
  }

  const int64_t seconds = state.range(0);
  std::vector<std::string> trace;
  HeadlessOptions options;
  options.script = std::to_string(seconds) + " press Esc\n";
  options.seed = 1;
  if (state.range(1)) options.trace = &trace;
  for (auto _ : state) {
    trace.clear();
    const int code = RunHeadless(options);
    if (code != 0) state.SkipWithError("the program failed");
  }
  state.counters["machine_s_per_s"] =
      benchmark::Counter(double(seconds) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["trace_lines"] = double(trace.size());
}
// Arguments: machine seconds, trace kept.
BENCHMARK(BM_IdleMenu)->Args({60, 0})->Args({60, 1})->Args({600, 0})->Unit(benchmark::kMillisecond);

// Every run of the game's tick handler, counted on its way in: the game
// installs it on vector 0x1C, and the first retrace after that puts the
// counter in front of it.
uint64_t TicksCounted = 0;
InterruptHandler CountedHandler = nullptr;

void CountTick() {
  ++TicksCounted;
  CountedHandler();
}

void CountTicksFromNowOn() {
  if (InterruptVectors[0x1C] != TickHandler) return;
  CountedHandler = InterruptVectors[0x1C];
  InterruptVectors[0x1C] = CountTick;
}

bool MissShown(const Screen& screen) {
  for (int frame = 1; frame <= 6; ++frame) {
    const uint8_t* colour = screen.Colour(uint8_t(kMissPathIndex + frame));
    if (colour[0] == 0 && colour[1] == 0 && colour[2] == 0) return true;
  }
  return false;
}

// Ticks a machine second over [from, to) of a script: in play (an Easy game
// that nobody plays, up to its first miss, where the round waits for the
// retrace once a pass) and in the pause (a busy wait).
void BM_TickRate(benchmark::State& state) {
  Scratch scratch;
  if (!scratch.ok()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const bool pause = state.range(0);
  const double from = pause ? 3 : 2, to = pause ? 13 : 30;
  HeadlessOptions options;
  options.script = pause ? "1 press E\n2 press F9\n14 press F9\n15 quit\n" : "1 press E\n31 quit\n";
  options.seed = 1;
  double first = -1, last = -1;
  uint64_t first_count = 0, last_count = 0;
  bool ended = false;
  options.player = [&](const Screen& screen, HeadlessHost&) {
    CountTicksFromNowOn();
    const double now = double(screen.time) / double(kMachineHz);
    if (now < from || now >= to || ended) return;
    if (!pause && MissShown(screen)) {
      ended = true;  // play ends at the first miss
      return;
    }
    if (first < 0) first = now, first_count = TicksCounted;
    last = now, last_count = TicksCounted;
  };
  for (auto _ : state) {
    first = last = -1;
    ended = false;
    TicksCounted = 0;
    if (RunHeadless(options) != 0) state.SkipWithError("the program failed");
  }
  const double span = last - first;
  state.counters["ticks_per_s"] = span > 0 ? double(last_count - first_count) / span : 0;
  state.counters["machine_s"] = span;
}
BENCHMARK(BM_TickRate)->ArgName("pause")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
