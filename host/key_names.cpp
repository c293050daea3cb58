#include "host/key_names.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace {

struct NamedKey {
  const char* name;
  Key key;
};

const NamedKey kNamedKeys[] = {
    {"esc", kKeyEsc},    {"enter", kKeyEnter}, {"space", kKeySpace}, {"tab", 0x0F},
    {"backspace", 0x0E}, {"left", kKeyLeft},   {"right", kKeyRight}, {"up", kKeyUp},
    {"down", kKeyDown},  {"f1", 0x3B},         {"f2", 0x3C},         {"f3", 0x3D},
    {"f4", 0x3E},        {"f5", 0x3F},         {"f6", 0x40},         {"f7", 0x41},
    {"f8", 0x42},        {"f9", kKeyF9},       {"f10", 0x44},        {"f11", 0x57},
    {"f12", 0x58},
};

// Set-1 make codes by position: the rows of a US keyboard.
uint8_t LetterCode(char letter) {
  static const char kRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  const char* at = std::find(kRows, kRows + sizeof kRows - 1, letter);
  return uint8_t(0x10 + (at - kRows));
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

std::optional<Key> KeyFromName(std::string_view name) {
  const std::string lower = Lower(name);
  for (const NamedKey& named : kNamedKeys) {
    if (lower == named.name) return named.key;
  }
  if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z') return Key(LetterCode(lower[0]));
  if (lower.size() == 1 && lower[0] >= '1' && lower[0] <= '9')
    return Key(uint8_t(lower[0] - '0' + 1));
  if (lower == "0") return Key(0x0B);
  if (lower.size() >= 3 && lower.size() <= 4 && lower.compare(0, 2, "0x") == 0 &&
      std::all_of(lower.begin() + 2, lower.end(),
                  [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
    const unsigned long code = std::strtoul(lower.c_str() + 2, nullptr, 16);
    if (code < 0x80) return Key(uint8_t(code));
  }
  return std::nullopt;
}
