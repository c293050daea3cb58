// The keys the game reads, and the other ways in that reach them: the
// gamepads, the touch keys beside the page's LCD and the casing's arrow
// buttons. The window and the page take them from here, and the page's
// scripts from the table the build writes of it (tools/make_page_tables).
#pragma once

#include <cstdint>

#include "host/key_names.h"

// Where a key sits on a touch screen.
enum class TouchPlace {
  kNone,
  kCasing,  // the picture's own arrow button (tools/picture_art.h)
  kLeft,    // the column left of the LCD: the round's own keys
  kRight,   // the column right of it: the title's choices
};

struct GameKey {
  const char* name;   // as the headless script names it
  const char* label;  // what it does, as a touch key says
  Key key;
  // The gamepad's control, by the standard layout's button numbers (as the
  // browser numbers them: 0 A, 1 B, 2 X, 3 Y, 8 Back, 9 Start, 14 and 15
  // the d-pad's left and right); -1 for none.
  int pad_button;
  int stick;  // the left stick's side that holds it too: -1 left, +1 right, 0 none
  TouchPlace touch;
  int touch_row;  // in its column, from the top
};

// In the order their changes are sent when several come at once.
extern const GameKey kGameKeys[];
extern const int kGameKeyCount;

// The standard layout's buttons the game's keys use.
constexpr int kPadA = 0, kPadB = 1, kPadX = 2, kPadY = 3, kPadBack = 8, kPadStart = 9,
              kPadLeft = 14, kPadRight = 15;

// The left stick counts as pushed past kStickPress of kStickFull, and as
// let go only back within kStickRelease, so a stick resting near the edge
// does not chatter.
constexpr int kStickPress = 16000, kStickRelease = 10000, kStickFull = 32767;

// True for a make code the game looks at, wherever it comes from (the
// keypad's 4 and 6 send the same codes as the grey arrows, without 0xE0).
bool GameReads(uint8_t make);
