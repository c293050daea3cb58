// The local time of day, read as the PC's clock chip would give it.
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
