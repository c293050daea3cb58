// Display elements: what each palette entry shows, read back from the DAC
// and from the palette writes the VGA saw.
#include "game/elements.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fake_host.h"
#include "machine/text.h"
#include "machine/video.h"
#include "pc/cpu.h"
#include "pc/vga.h"

namespace {

using Colour = std::array<int, 3>;

constexpr Colour kBlack = {0, 0, 0};
constexpr Colour kBackground = {50, 50, 50};
constexpr Colour kUntouched = {1, 2, 3};  // no element operation writes this

class Elements : public ::testing::Test {
 protected:
  void SetUp() override {
    PcReset(&host);
    InitPalette();
    for (int i = 0; i < 256; ++i) SetPaletteEntry(uint8_t(i), 1, 2, 3);
    ClearLanes();
    host.trace.clear();
  }

  static Colour Dac(int index) {
    return {VgaDac[index * 3], VgaDac[index * 3 + 1], VgaDac[index * 3 + 2]};
  }

  // The indices written since the last call, in order.
  std::vector<int> Writes() {
    std::vector<int> indices;
    for (const std::string& line : host.trace) {
      int index, red, green, blue;
      if (std::sscanf(line.c_str(), "palette %d %d %d %d", &index, &red, &green, &blue) == 4)
        indices.push_back(index);
    }
    host.trace.clear();
    return indices;
  }

  FakeHost host;
};

TEST_F(Elements, InitPaletteSetsTheStartUpColours) {
  std::memset(PaletteBuffer, 0xFF, sizeof PaletteBuffer);
  TextColourBase = 100;
  InitPalette();
  EXPECT_EQ(TextColourBase, 220);
  for (int i = 0; i < 256; ++i) {
    Colour expected = kBlack;
    if (i == 0) expected = kBackground;
    if (i == 200) expected = {0, 35, 0};
    if (i == 201) expected = {63, 32, 0};
    if (i == 202) expected = {0, 25, 63};
    if (i >= 220 && i <= 240) expected = {20 + 2 * (i - 220), 0, 0};
    const Colour actual = {PaletteBuffer[i * 3], PaletteBuffer[i * 3 + 1],
                           PaletteBuffer[i * 3 + 2]};
    EXPECT_EQ(actual, expected) << "entry " << i;
  }

  // LoadPalette puts all of it into the DAC, index by index.
  LoadPalette(PaletteBuffer);
  EXPECT_EQ(std::memcmp(VgaDac, PaletteBuffer, sizeof PaletteBuffer), 0);
  std::vector<int> all(256);
  for (int i = 0; i < 256; ++i) all[i] = i;
  EXPECT_EQ(Writes(), all);
}

TEST_F(Elements, HideAllElementsHidesExactlyOneToOneHundred) {
  HideAllElements();
  std::vector<int> expected;
  for (int i = 1; i <= 100; ++i) expected.push_back(i);
  EXPECT_EQ(Writes(), expected);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(Dac(i), i >= 1 && i <= 100 ? kBackground : kUntouched) << "entry " << i;
}

TEST_F(Elements, HidingTakesTheBackgroundColourAtTheTimeOfTheCall) {
  PaletteBuffer[0] = 10, PaletteBuffer[1] = 20, PaletteBuffer[2] = 30;
  HideElement(41);
  EXPECT_EQ(Dac(41), (Colour{10, 20, 30}));
  ShowElement(255);
  EXPECT_EQ(Dac(255), kBlack);
}

TEST_F(Elements, ShowDigitLightsTheSegmentsOfTheDigitTable) {
  struct Case {
    int digit;
    std::string segments;  // offsets from the base that are shown
  };
  const Case cases[] = {
      {0, "123456"}, {1, "23"},     {2, "12457"}, {3, "12347"},   {4, "2367"},
      {5, "13467"},  {6, "134567"}, {7, "123"},   {8, "1234567"}, {9, "123467"},
      {10, ""},      {-1, ""},      {99, ""},     {32767, ""},    {-32768, ""},
  };
  for (const int base : {60, 70, 80}) {
    for (const Case& c : cases) {
      // All lit first, so that a segment the digit does not use must go out.
      for (int s = 1; s <= 7; ++s) ShowElement(uint8_t(base + s));
      Writes();
      ShowDigit(int16_t(c.digit), int16_t(base));
      for (int s = 1; s <= 7; ++s) {
        const bool shown = c.segments.find(char('0' + s)) != std::string::npos;
        EXPECT_EQ(Dac(base + s), shown ? kBlack : kBackground)
            << "digit " << c.digit << " base " << base << " segment " << s;
      }
      EXPECT_EQ(Dac(base), kUntouched);
      EXPECT_EQ(Dac(base + 8), kUntouched);
      // Seven hides, then one show per lit segment: 59 writes at most for
      // a catcher, the lanes and three digits.
      EXPECT_EQ(Writes().size(), 7 + c.segments.size()) << "digit " << c.digit;
    }
  }
}

TEST_F(Elements, ShowCatcherMovesTheCatcherAndRefreshesEveryLaneCell) {
  // A figure in every other cell, so that a cell shown for its neighbour
  // or left out of the refresh shows up.
  std::set<int> occupied;
  bool flip = false;
  for (int lane = 1; lane <= 3; ++lane)
    for (int cell = 1; cell <= LaneCellCount(lane); ++cell) {
      LaneCells[lane][cell] = flip = !flip;
      if (flip) occupied.insert(10 * lane + cell);
    }
  struct Case {
    int position;
    std::array<Colour, 3> catcher;  // entries 1, 2, 3 afterwards
  };
  const Case cases[] = {
      {1, {kBlack, kBackground, kBackground}},        {2, {kBackground, kBlack, kBackground}},
      {3, {kBackground, kBackground, kBlack}},        {0, {kUntouched, kUntouched, kUntouched}},
      {4, {kUntouched, kUntouched, kUntouched}},      {-1, {kUntouched, kUntouched, kUntouched}},
      {-32768, {kUntouched, kUntouched, kUntouched}},
  };
  const std::vector<int> lane_entries = {11, 12, 13, 14, 15, 21, 22, 23, 24, 31, 32, 33, 34, 35};
  for (const Case& c : cases) {
    for (int i = 0; i < 256; ++i) SetPaletteEntry(uint8_t(i), 1, 2, 3);
    Writes();
    ShowCatcher(int16_t(c.position));
    for (int p = 1; p <= 3; ++p)
      EXPECT_EQ(Dac(p), c.catcher[p - 1]) << "position " << c.position << " entry " << p;
    for (const int entry : lane_entries)
      EXPECT_EQ(Dac(entry), occupied.count(entry) ? kBlack : kBackground)
          << "position " << c.position << " entry " << entry;
    std::vector<int> writes = Writes();
    const bool moved = c.position >= 1 && c.position <= 3;
    ASSERT_EQ(writes.size(), moved ? 17u : 14u) << "position " << c.position;
    EXPECT_EQ(std::vector<int>(writes.end() - 14, writes.end()), lane_entries);
  }
}

TEST_F(Elements, LanesAreEmptyOnlyWhileNoCellHoldsAFigure) {
  EXPECT_TRUE(LanesEmpty());
  for (int lane = 1; lane <= 3; ++lane)
    for (int cell = 1; cell <= LaneCellCount(lane); ++cell) {
      LaneCells[lane][cell] = true;
      EXPECT_FALSE(LanesEmpty()) << "lane " << lane << " cell " << cell;
      ClearLanes();
      EXPECT_TRUE(LanesEmpty());
    }
  // A figure going round the hold loop alone keeps the lanes busy.
  LaneCells[3][4] = LaneCells[3][5] = true;
  EXPECT_FALSE(LanesEmpty());
  LaneCells[3][4] = false;
  EXPECT_FALSE(LanesEmpty());
}

}  // namespace
