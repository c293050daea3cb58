// Display elements. The playfield picture carries every element in a
// palette index of its own; an element is shown by turning its entry
// black and hidden by giving it the background colour of entry 0.
#pragma once

#include <cstdint>

// The start-up colours: 256 entries of red, green, blue, 0..63 each.
extern uint8_t PaletteBuffer[256 * 3];

// Lane cells, indexed [lane][cell] from 1; lane 1 has cells 1..5, lane 2
// 1..4, lane 3 1..5 (cells 4 and 5 are its hold loop).
extern bool LaneCells[4][6];

// The element map: which palette index is which element.
constexpr uint8_t kBackgroundIndex = 0;
constexpr uint8_t kCatcherIndex = 0;  // + position 1..3
constexpr int LaneCellCount(int lane) {
  return lane == 2 ? 4 : 5;
}
constexpr uint8_t LaneCellIndex(int lane, int cell) {
  return uint8_t(10 * lane + cell);
}
constexpr uint8_t kMissPathIndex = 40;    // + frame 1..6
constexpr uint8_t kMissMarkerIndex = 50;  // + miss 1..4
constexpr uint8_t kHundredsBase = 60;     // + segment 1..7
constexpr uint8_t kTensBase = 70;
constexpr uint8_t kUnitsBase = 80;
constexpr uint8_t kPlayOnlyIndex = 255;
constexpr uint8_t kFixedGreen = 200;
constexpr uint8_t kFixedOrange = 201;
constexpr uint8_t kFixedBlue = 202;

// Segments of a digit, as offsets from its base: 1 top bar, 2 upper right,
// 3 lower right, 4 bottom bar, 5 lower left, 6 upper left, 7 middle bar.
// Bit s - 1 of DigitSegments[d] is set when digit d lights segment s.
extern const uint8_t DigitSegments[10];

void InitPalette();
void LoadPalette(const uint8_t* table);
void ShowElement(uint8_t index);
void HideElement(uint8_t index);
void HideAllElements();
void ShowCatcher(int16_t position);
void ShowLanes();
void ShowDigit(int16_t digit, int16_t base);
void ClearLanes();
bool LanesEmpty();
