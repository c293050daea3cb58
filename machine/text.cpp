/*
 * Draws strings from the BIOS's 8x16 font straight into a 320-byte-wide frame, so LoadRomFont must
 * run before DrawText.
 */
#include "machine/text.h"

#include <cstring>

#include "machine/random.h"
#include "pc/bios.h"

int16_t TextColourBase;
const uint8_t* RomFont;

void TextStartup() {
  TextColourBase = 100;
  RomFont = nullptr;
}

void LoadRomFont() {
  RomFont = BiosGetFont(6);
}

// Pixels are linear offsets into the frame's segment: nothing is clipped,
// and a 16-bit offset cannot leave the segment.
static void Plot(uint8_t* frame, int column, int row, uint8_t colour) {
  frame[uint16_t(row * 320 + column)] = colour;
}

void DrawText(uint8_t* frame, int16_t x, int16_t y, const char* text) {
  const size_t length = std::strlen(text);
  for (size_t i = 1; i <= length && i <= 255; ++i) {
    const uint8_t* glyph = RomFont + uint8_t(text[i - 1]) * 16;
    const int left = x + 8 * int(i);
    for (int r = 0; r < 16; ++r)
      for (int k = 0; k < 8; ++k) {
        if (!(glyph[r] >> (7 - k) & 1)) continue;
        // The shadow goes first: a lit pixel visited later covers it, leaving it only beside the
        // strokes.
        Plot(frame, left + k + 1, y + r + 1, 0);
        // Each draw also advances the seed that every other caller of Random shares.
        const int n = int(Random(4));
        // With base 100 this runs from 118 (top left, n 3) down to 93 (bottom right, n 0).
        Plot(frame, left + k, y + r, uint8_t(TextColourBase + 15 - r - k + n));
      }
  }
}
