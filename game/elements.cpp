/*
 * Makes parts of one fixed picture appear and vanish by rewriting palette entries, without
 * touching a pixel. InitPalette fills PaletteBuffer and has to come before LoadPalette sends that
 * buffer out and before anything is hidden, since hiding copies the buffer's entry 0. Lane state
 * lives in LaneCells and reaches the screen only through ShowLanes.
 */
#include "game/elements.h"

#include <cstring>

#include "machine/text.h"
#include "machine/video.h"

uint8_t PaletteBuffer[256 * 3];
bool LaneCells[4][6];

const uint8_t DigitSegments[10] = {
    0b0111111,  // 0: 1 2 3 4 5 6
    0b0000110,  // 1: 2 3
    0b1011011,  // 2: 1 2 4 5 7
    0b1001111,  // 3: 1 2 3 4 7
    0b1100110,  // 4: 2 3 6 7
    0b1101101,  // 5: 1 3 4 6 7
    0b1111101,  // 6: 1 3 4 5 6 7
    0b0000111,  // 7: 1 2 3
    0b1111111,  // 8: all
    0b1101111,  // 9: 1 2 3 4 6 7
};

static void SetBufferEntry(int index, uint8_t red, uint8_t green, uint8_t blue) {
  PaletteBuffer[index * 3] = red;
  PaletteBuffer[index * 3 + 1] = green;
  PaletteBuffer[index * 3 + 2] = blue;
}

void InitPalette() {
  std::memset(PaletteBuffer, 0, sizeof PaletteBuffer);
  SetBufferEntry(0, 50, 50, 50);
  SetBufferEntry(kFixedGreen, 0, 35, 0);
  SetBufferEntry(kFixedOrange, 63, 32, 0);
  SetBufferEntry(kFixedBlue, 0, 25, 63);
  TextColourBase = 220;
  // The reds climb by 2 from 20 at entry 220 to 60 at entry 240, inside the 0..63 range.
  for (int i = TextColourBase; i <= TextColourBase + 20; ++i)
    SetBufferEntry(i, uint8_t(2 * (i - TextColourBase + 10)), 0, 0);
}

void LoadPalette(const uint8_t* table) {
  for (int i = 0; i < 256; ++i)
    SetPaletteEntry(uint8_t(i), table[i * 3], table[i * 3 + 1], table[i * 3 + 2]);
}

void ShowElement(uint8_t index) {
  SetPaletteEntry(index, 0, 0, 0);
}

void HideElement(uint8_t index) {
  SetPaletteEntry(index, PaletteBuffer[0], PaletteBuffer[1], PaletteBuffer[2]);
}

void HideAllElements() {
  // Stops at 100, so the fixed colours from 200 and the text reds from 220 keep their values.
  for (int i = 1; i <= 100; ++i) HideElement(uint8_t(i));
}

void ShowCatcher(int16_t position) {
  switch (position) {
    case 1:
      ShowElement(1), HideElement(2), HideElement(3);
      break;
    case 2:
      ShowElement(2), HideElement(1), HideElement(3);
      break;
    case 3:
      ShowElement(3), HideElement(2), HideElement(1);
      break;
  }
  // Runs for a position outside 1..3 too, which leaves the catcher's own entries as they were.
  ShowLanes();
}

void ShowLanes() {
  for (int lane = 1; lane <= 3; ++lane)
    for (int cell = 1; cell <= LaneCellCount(lane); ++cell) {
      if (LaneCells[lane][cell])
        ShowElement(LaneCellIndex(lane, cell));
      else
        HideElement(LaneCellIndex(lane, cell));
    }
}

void ShowDigit(int16_t digit, int16_t base) {
  // Clearing all seven first makes a digit outside 0..9 a blank place. Digit 1 at base 80 then
  // lights 82 and 83.
  for (int s = 1; s <= 7; ++s) HideElement(uint8_t(base + s));
  if (digit < 0 || digit > 9) return;
  for (int s = 1; s <= 7; ++s)
    if (DigitSegments[digit] >> (s - 1) & 1) ShowElement(uint8_t(base + s));
}

void ClearLanes() {
  std::memset(LaneCells, 0, sizeof LaneCells);
}

bool LanesEmpty() {
  for (int lane = 1; lane <= 3; ++lane)
    for (int cell = 1; cell <= LaneCellCount(lane); ++cell)
      if (LaneCells[lane][cell]) return false;
  return true;
}
