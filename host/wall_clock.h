// The time of day the machine reads: the local one, as the PC's clock chip
// would give it, or one that runs on from a seed with machine time.
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>

#include "pc/host.h"

// A leap second reads as second 59: the machine's clock has no second 60.
inline TimeOfDay WallClock() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto since_second = now - std::chrono::system_clock::from_time_t(seconds);
  const auto centis =
      std::chrono::duration_cast<std::chrono::milliseconds>(since_second).count() / 10;
  return {uint8_t(local.tm_hour), uint8_t(local.tm_min), uint8_t(std::min(local.tm_sec, 59)),
          uint8_t(std::clamp<decltype(centis)>(centis, 0, 99))};
}

constexpr uint32_t kHundredthsPerDay = 24 * 60 * 60 * 100;

// The time of day of a run that started at `seed` (hundredths since
// midnight, taken modulo a day) and has run `machine_time` since: every
// run from that seed reads the same clock, a replayed one and one the
// headless host was given a seed for.
inline TimeOfDay SeededTimeOfDay(uint32_t seed, uint64_t machine_time) {
  const uint32_t hundredths =
      uint32_t((seed % kHundredthsPerDay + machine_time * 100 / kMachineHz) % kHundredthsPerDay);
  const uint32_t seconds = hundredths / 100;
  return TimeOfDay{uint8_t(seconds / 3600), uint8_t(seconds / 60 % 60), uint8_t(seconds % 60),
                   uint8_t(hundredths % 100)};
}
