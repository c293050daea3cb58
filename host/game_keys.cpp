/*
 * Ties each game key to its scan code, gamepad button, stick side and touch position in one table,
 * which GameReads searches, so a new row is recognised there without further change. The count is
 * worked out here because the header declares the array without a size.
 */
#include "host/game_keys.h"

#include "machine/keyboard.h"

// clang-format off
const GameKey kGameKeys[] = {
  {"Left",  "Left",    {kScanLeft, true},  kPadLeft,  -1, TouchPlace::kCasing, 0},
  {"Right", "Right",   {kScanRight, true}, kPadRight, +1, TouchPlace::kCasing, 0},
  {"E",     "Easy",    {kScanE},           kPadA,      0, TouchPlace::kRight, 0},
  {"H",     "Hard",    {kScanH},           kPadB,      0, TouchPlace::kRight, 1},
  {"C",     "Credits", {kScanC},           kPadY,      0, TouchPlace::kRight, 2},
  {"S",     "Sound",   {kScanS},           kPadX,      0, TouchPlace::kLeft, 2},
  {"F9",    "Pause",   {kScanF9},          kPadStart,  0, TouchPlace::kLeft, 1},
  {"Esc",   "Quit",    {kScanEsc},         kPadBack,   0, TouchPlace::kLeft, 0},
  // The quit key, Q where the game's keyboard has it: the keyboard's alone.
  {"A",     "Quit",    {kScanQuit},        -1,         0, TouchPlace::kNone, 0},
};
// clang-format on
const int kGameKeyCount = int(sizeof kGameKeys / sizeof kGameKeys[0]);

// Compares the make byte alone, so a release code must lose its top bit first.
bool GameReads(uint8_t make) {
  for (const GameKey& key : kGameKeys)
    if (make == key.key.make) return true;
  return false;
}
