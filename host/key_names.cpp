#include "host/key_names.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "host/pc_keyboard.h"

namespace {

// The script's names of keys that are no letter, digit or F key, by the
// name the keyboard's table gives their position.
struct NamedKey {
  const char* name;
  const char* code;
};

const NamedKey kNamedKeys[] = {
    {"esc", "Escape"},       {"enter", "Enter"},         {"space", "Space"},
    {"tab", "Tab"},          {"backspace", "Backspace"}, {"left", "ArrowLeft"},
    {"right", "ArrowRight"}, {"up", "ArrowUp"},          {"down", "ArrowDown"},
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The table's name for the key the script calls `lower`; empty for none.
std::string CodeOf(const std::string& lower) {
  for (const NamedKey& named : kNamedKeys)
    if (lower == named.name) return named.code;
  if (lower.size() == 1 && lower[0] >= 'a' && lower[0] <= 'z')
    return std::string("Key") + char(lower[0] - 'a' + 'A');
  if (lower.size() == 1 && lower[0] >= '0' && lower[0] <= '9') return std::string("Digit") + lower;
  // F1 to F12, with no leading zero.
  if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f' && lower[1] >= '1' &&
      lower[1] <= '9' && std::all_of(lower.begin() + 1, lower.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      })) {
    const int number = std::atoi(lower.c_str() + 1);
    // Appended, not "F" + ...: GCC 12 warns falsely on a literal put before
    // a temporary string (-Wrestrict).
    if (number <= 12) return std::string("F").append(std::to_string(number));
  }
  return "";
}

}  // namespace

std::optional<Key> KeyFromName(std::string_view name) {
  const std::string lower = Lower(name);
  const std::string code = CodeOf(lower);
  if (!code.empty()) {
    const PcKey* key = PcKeyAt(PositionOfCode(code));
    if (key) return Key(key->make, key->extended);
  }
  if (lower.size() >= 3 && lower.size() <= 4 && lower.compare(0, 2, "0x") == 0 &&
      std::all_of(lower.begin() + 2, lower.end(),
                  [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
    const unsigned long code_value = std::strtoul(lower.c_str() + 2, nullptr, 16);
    if (code_value < 0x80) return Key(uint8_t(code_value));
  }
  return std::nullopt;
}
