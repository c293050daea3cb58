// The 8x16 font that the video BIOS hands to the game's text drawing.
#include "pc/font.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scratch.h"

namespace {

const uint8_t* Glyph(int code) {
  return Font8x16 + code * 16;
}

bool IsBlank(int code) {
  for (int row = 0; row < 16; ++row) {
    if (Glyph(code)[row] != 0) return false;
  }
  return true;
}

// Lit pixels of a glyph in a part of it: columns [left, right), rows [top, bottom).
int LitPixels(int code, int left, int right, int top, int bottom) {
  int lit = 0;
  for (int row = top; row < bottom; ++row) {
    for (int column = left; column < right; ++column) lit += Glyph(code)[row] >> (7 - column) & 1;
  }
  return lit;
}

int TopRow(int code) {
  int row = 0;
  while (row < 16 && Glyph(code)[row] == 0) ++row;
  return row;
}

int BottomRow(int code) {
  int row = 15;
  while (row >= 0 && Glyph(code)[row] == 0) --row;
  return row;
}

std::string Name(int code) {
  char name[8];
  std::snprintf(name, sizeof name, "0x%02X", code);
  return name;
}

}  // namespace

TEST(FontTest, OnlyPrintableAsciiBesidesSpaceHasPixels) {
  for (int code = 0; code < 256; ++code) {
    const bool drawn = code > 0x20 && code < 0x7F;
    EXPECT_EQ(IsBlank(code), !drawn) << Name(code);
  }
}

// A glyph pasted twice, or left at its neighbour's picture, shows the wrong letter.
TEST(FontTest, NoTwoGlyphsAreAlike) {
  for (int a = 0x21; a < 0x7F; ++a) {
    for (int b = a + 1; b < 0x7F; ++b) {
      EXPECT_NE(std::memcmp(Glyph(a), Glyph(b), 16), 0) << Name(a) << " and " << Name(b);
    }
  }
}

// Mirrored or upside-down pictures would still pass the tests above. Each of
// these glyphs leaves a different quarter of its cell (nearly) empty.
TEST(FontTest, RowZeroIsTheTopAndBitSevenTheLeftmostPixel) {
  struct Case {
    char ch;
    int empty_top;   // 0 or 8: the emptiest quarter's first row
    int empty_left;  // 0 or 4: its first column
  };
  const Case cases[] = {{'F', 8, 4}, {'4', 8, 0}, {'J', 0, 0}, {'L', 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.ch));
    const int empty = LitPixels(c.ch, c.empty_left, c.empty_left + 4, c.empty_top, c.empty_top + 8);
    for (int top : {0, 8}) {
      for (int left : {0, 4}) {
        if (top == c.empty_top && left == c.empty_left) continue;
        EXPECT_GT(LitPixels(c.ch, left, left + 4, top, top + 8), empty) << top << " " << left;
      }
    }
  }
}

// In a line of text a glyph one row off stands out: every letter and digit
// stands on one baseline, capitals and digits share one top, and only the
// descenders reach below the baseline.
TEST(FontTest, LettersAndDigitsLineUp) {
  const int kCapitalTop = 2;
  const int kXHeightTop = 5;
  const int kBaseline = 11;
  const std::string descenders = "gjpqy";
  const std::string ascenders = "bdfhklt";
  for (int code = '0'; code <= 'z'; ++code) {
    if (!std::isalnum(code)) continue;
    SCOPED_TRACE(std::string(1, static_cast<char>(code)));
    if (std::isupper(code) || std::isdigit(code)) {
      EXPECT_EQ(TopRow(code), kCapitalTop);
      EXPECT_EQ(BottomRow(code), code == 'Q' ? kBaseline + 2 : kBaseline);
      continue;
    }
    if (descenders.find(code) != std::string::npos) {
      EXPECT_GT(BottomRow(code), kBaseline + 1);
      // Their bowls and stems still sit on the baseline with the rest.
      EXPECT_GT(LitPixels(code, 0, 8, kBaseline, kBaseline + 1), 0);
    } else {
      EXPECT_EQ(BottomRow(code), kBaseline);
    }
    if (ascenders.find(code) != std::string::npos) {
      EXPECT_LE(TopRow(code), kCapitalTop + 1);
    } else if (code != 'i' && code != 'j') {
      EXPECT_EQ(TopRow(code), kXHeightTop);
    }
  }
}

// The eighth column is the space between letters: glyphs that reach into it
// touch their right-hand neighbour.
TEST(FontTest, TheRightmostColumnIsClearExceptForTheUnderscore) {
  for (int code = 0x21; code < 0x7F; ++code) {
    if (code == '_') continue;
    EXPECT_EQ(LitPixels(code, 7, 8, 0, 16), 0) << Name(code);
  }
}

// A slip in the glyph file stops the build and says where, instead of
// shifting every glyph after it.
TEST(FontTest, AGlyphFileWithASlipIsRefusedWithItsLine) {
  Scratch scratch(Scratch::kEmpty);
  const std::string good_rows = [] {
    std::string rows;
    for (int row = 0; row < 16; ++row) rows += "..##....\n";
    return rows;
  }();
  struct Case {
    const char* what;
    std::string text;
    const char* says;
  };
  const Case cases[] = {
      {"a row too short", "glyph 0x41 A\n..##...\n" + good_rows, "font.txt:2: a glyph row"},
      {"a stray pixel", "glyph 0x41 A\n..#x....\n" + good_rows, "font.txt:2: a glyph row"},
      {"a code past 255", "glyph 256 x\n" + good_rows, "font.txt:1: a glyph's code"},
      {"a code that is no number", "glyph A A\n" + good_rows, "font.txt:1: a glyph's code"},
      {"a glyph drawn twice", "glyph 65 A\n" + good_rows + "glyph 0x41 A\n" + good_rows,
       "font.txt:18: glyph 0x41 is drawn twice"},
      {"a glyph cut short", "glyph 0x41 A\n..##....\n", "fewer than 16 rows"},
      {"no glyph line", "A\n", "font.txt:1: expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(scratch.dir() / "font.txt", c.text);
    const std::string command =
        std::string(FALLDOWNS_MAKE_FONT) + " " + (scratch.dir() / "font.txt").string() + " " +
        (scratch.dir() / "font.cpp").string() + " 2>" + (scratch.dir() / "said").string();
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_NE(ReadFile(scratch.dir() / "said").find(c.says), std::string::npos)
        << ReadFile(scratch.dir() / "said");
  }
}
