// How fast the headless host plays the game: machine seconds of the title
// screen left idle, then the quit key, in a directory of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/headless.h"

namespace {

namespace fs = std::filesystem;

void BM_IdleMenu(benchmark::State& state) {
  char pattern[] = "/tmp/headless_bench.XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const fs::path previous = fs::current_path();
  fs::current_path(pattern);
  std::ofstream("fall.pic", std::ios::binary) << std::string(64000, '\0');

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

  fs::current_path(previous);
  fs::remove_all(pattern);
}
// Arguments: machine seconds, trace kept.
BENCHMARK(BM_IdleMenu)->Args({60, 0})->Args({60, 1})->Args({600, 0})->Unit(benchmark::kMillisecond);

}  // namespace
