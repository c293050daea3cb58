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

// The casing's two arrow buttons, as the rectangles around their round
// faces (the shadow below each is not part of it).
struct CasingButton {
  int x, y, w, h;
  constexpr int CentreX() const { return x + w / 2; }
  constexpr int CentreY() const { return y + h / 2; }
};
constexpr CasingButton kLeftButton{4, 134, 29, 29};
constexpr CasingButton kRightButton{287, 134, 29, 29};

// Draws the playfield into a 64000-byte frame. Fails with a reason when an
// element would leave the LCD, cover another element or fall under the
// "Pause" and "Game Over" texts.
bool DrawPlayfield(uint8_t* frame, std::string* error);

// The start-up palette (768 bytes), with every element hidden (the title
// screen) or every element shown.
void PreviewPalette(bool elements_shown, uint8_t* palette);
