// TextToInt over any text of up to 255 characters, held to the number rule.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "game/main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 255) return 0;  // the game's texts are at most 255 characters
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int32_t value = 12345;
  const bool valid = TextToInt(text, value);
  const std::optional<int32_t> expected = ReferenceNumber(text);
  FUZZ_CHECK(valid == expected.has_value());
  FUZZ_CHECK(value == expected.value_or(0));
  return 0;
}
