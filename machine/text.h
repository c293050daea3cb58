// Texts drawn with the video BIOS's 8x16 font, shaded red along each
// glyph's diagonal, each lit pixel with its shadow one down and one right.
#pragma once

#include <cstdint>

extern int16_t TextColourBase;
extern const uint8_t* RomFont;

void TextStartup();  // TextColourBase := 100
void LoadRomFont();
// x is the reference column (the first glyph starts at x + 8), y the top row.
void DrawText(uint8_t* frame, int16_t x, int16_t y, const char* text);
