// The playfield picture: a hand-held LCD game, its casing in the fixed
// colours and every game element painted on the grey LCD in its own index.
#pragma once

#include <cstdint>
#include <string>

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 200;
constexpr int kPictureSize = kPictureWidth * kPictureHeight;

// The black the casing is printed in: an index that stays (0, 0, 0).
constexpr uint8_t kCasingBlack = 101;

// Draws the playfield into a 64000-byte frame. Fails with a reason when an
// element would leave the LCD, cover another element or fall under the
// "Pause" and "Game Over" texts.
bool DrawPlayfield(uint8_t* frame, std::string* error);

// The start-up palette (768 bytes), with every element hidden (the title
// screen) or every element shown.
void PreviewPalette(bool elements_shown, uint8_t* palette);
