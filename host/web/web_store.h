// Which high.dat the browser's storage keeps: the game's one line of
// decimal text, and never one that holds a lower score than the one kept
// already. Kept free of the browser for the tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "game/main.h"

// The score on a high.dat's first line, as the game reads it (up to a
// carriage return or an end-of-file mark, at most 255 characters); none
// when it holds no number.
inline std::optional<int32_t> WebStoredScore(std::string_view text) {
  const size_t end = std::min<size_t>(text.find_first_of("\r\x1A"), 255);
  int32_t value;
  if (!TextToInt(text.substr(0, end), value)) return std::nullopt;
  return std::clamp<int32_t>(value, INT16_MIN, INT16_MAX);
}

// Whether `candidate` replaces `stored` (none: nothing is stored yet): it
// must hold a score, and a higher one than the stored text, if that holds
// any.
inline bool WebKeepsText(std::optional<std::string_view> stored, std::string_view candidate) {
  const std::optional<int32_t> score = WebStoredScore(candidate);
  if (!score) return false;
  if (!stored) return true;
  const std::optional<int32_t> kept = WebStoredScore(*stored);
  return !kept || *score > *kept;
}
