// Keys by the names the headless host's script gives them, which the
// page's other ways in (touch, gamepad) use too. Kept free of any host.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A key by its set-1 make code; `extended` keys send 0xE0 before each code.
struct Key {
  constexpr Key(uint8_t make_code, bool is_extended = false)
      : make(make_code), extended(is_extended) {}
  uint8_t make;
  bool extended;
  bool operator==(const Key&) const = default;
};

constexpr Key kKeyEsc{0x01};
constexpr Key kKeyEnter{0x1C};
constexpr Key kKeySpace{0x39};
constexpr Key kKeyF9{0x43};
constexpr Key kKeyLeft{0x4B, true};
constexpr Key kKeyRight{0x4D, true};
constexpr Key kKeyUp{0x48, true};
constexpr Key kKeyDown{0x50, true};

// A key name or a make code as the script writes it.
std::optional<Key> KeyFromName(std::string_view name);
