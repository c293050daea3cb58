#include "host/lcd_look.h"

#include <cstring>

namespace {

constexpr int kDacBytes = 256 * 3;
constexpr int kFirstElement = 1;
constexpr int kLastElement = 100;
constexpr int kPlayElement = 255;

// As the screen shows them: the DAC's six bits.
bool SameColour(const uint8_t* a, const uint8_t* b) {
  for (int c = 0; c < 3; ++c)
    if ((a[c] & 63) != (b[c] & 63)) return false;
  return true;
}

// Element 255 is lit only while a game is played.
bool InPlay(const uint8_t* dac) {
  static const uint8_t kLit[3] = {0, 0, 0};
  return SameColour(dac + kPlayElement * 3, kLit);
}

}  // namespace

void LcdUnlitShade(const uint8_t* background, uint8_t* shade) {
  // An eighth darker: on the grey of 50 that is 44, plainly a shade of the
  // ground, and black stays black.
  for (int c = 0; c < 3; ++c) {
    const int level = background[c] & 63;
    shade[c] = uint8_t(level - (level + 4) / 8);
  }
}

void ShowLcdLook(LcdLook look, const uint8_t* dac, uint8_t* shown) {
  std::memcpy(shown, dac, kDacBytes);
  if (look != LcdLook::kGhost || !InPlay(dac)) return;
  uint8_t shade[3];
  LcdUnlitShade(dac, shade);
  for (int i = kFirstElement; i <= kLastElement; ++i)
    if (SameColour(dac + i * 3, dac)) std::memcpy(shown + i * 3, shade, 3);
}
