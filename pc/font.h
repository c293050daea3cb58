// The VGA BIOS 8x16 character font: 256 glyphs of 16 rows, one byte a row,
// bit 7 the leftmost pixel.
#pragma once

#include <cstdint>

extern const uint8_t Font8x16[256 * 16];
