// Looks a player may choose for the LCD, drawn by the host between the DAC
// and the screen: the game's palette, trace and draws stay its own. Kept
// free of SDL, so that every host shows a look the same way.
#pragma once

#include <cstdint>
#include <string>

enum class LcdLook {
  kPlain,  // the DAC's colours, as designed
  kGhost,  // unlit segments show faintly while a game is played
};

// FALLDOWNS_LCD's words; unset or empty is the plain look.
bool ParseLcdLook(const char* text, LcdLook* look, std::string* error);

// The shade of an unlit segment on a background of `background`'s colour
// (6-bit red, green, blue): faintly darker, far from a lit segment's black.
void LcdUnlitShade(const uint8_t* background, uint8_t* shade);

// Whether entry `index` of `dac` is an unlit segment in the ghost look: an
// element of 1..100 that holds the background's colour (entry 0's) while
// element 255, lit only in play, is lit (black). On the title and credits
// 255 is unlit, so their calm ground stays as it is.
bool LcdUnlit(const uint8_t* dac, int index);

// The colours the player sees: the 256 entries of `dac` (6-bit red, green,
// blue) as `look` shows them, into `shown`. The look depends on the
// entries alone, so a host draws the frame through `shown` as it draws it
// through the DAC, and an entry of `shown` that changes tells which pixels
// must be drawn again.
void ShowLcdLook(LcdLook look, const uint8_t* dac, uint8_t* shown);
