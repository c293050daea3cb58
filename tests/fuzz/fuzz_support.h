// What the fuzz targets share: a scratch directory, and the number rule
// read a second way, to hold the game to: blanks (code 32), a sign, then decimal digits or "$" and
// hexadecimal digits, nothing after them; decimal within 32 bits signed, hexadecimal a 32-bit
// pattern.
#pragma once

#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Makes a fresh directory the current one, in memory where there is
// /dev/shm, and removes it when the fuzzer ends.
inline std::string EnterScratchDirectory() {
  static std::string dir;
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  dir = std::string(base) + "/falldowns-fuzz-XXXXXX";
  if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) std::abort();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
  return dir;
}

inline std::optional<int32_t> ReferenceNumber(std::string_view text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  const bool negative = text[0] == '-';
  if (text[0] == '+' || text[0] == '-') text.remove_prefix(1);
  const bool hex = !text.empty() && text[0] == '$';
  if (hex) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t number;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), number, hex ? 16 : 10);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (hex) {
    if (number > 0xFFFFFFFFu) return std::nullopt;
    const uint32_t bits = uint32_t(number);
    return int32_t(negative ? 0u - bits : bits);
  }
  if (number > (negative ? 0x80000000u : 0x7FFFFFFFu)) return std::nullopt;
  return int32_t(negative ? -int64_t(number) : int64_t(number));
}

// A fuzz target's check: a failed one stops the fuzzer with this input.
#define FUZZ_CHECK(condition)           \
  do {                                  \
    if (!(condition)) __builtin_trap(); \
  } while (0)
