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

// The shade of an unlit segment on a background of `background`'s colour
// (6-bit red, green, blue): faintly darker, far from a lit segment's black.
void LcdUnlitShade(const uint8_t* background, uint8_t* shade);

// The colours the player sees: the 256 entries of `dac` (6-bit red, green,
// blue) as `look` shows them, into `shown`. In the ghost look, while
// element 255, lit only in play, is lit (black), each element of 1..100
// that holds the background's colour (entry 0's) is an unlit segment and
// takes the unlit shade; on the title and credits 255 is unlit, so their
// calm ground stays as it is. The look depends on the entries alone, so a
// host draws the frame through `shown` as it draws it through the DAC, and
// an entry of `shown` that changes tells which pixels to draw again.
void ShowLcdLook(LcdLook look, const uint8_t* dac, uint8_t* shown);
