// Keyboard state: one flag per set-1 scan code, 1 while the key is down.
#pragma once

#include <cstdint>

#include "pc/cpu.h"

extern uint8_t KeyState[128];
extern InterruptHandler SavedKeyboardVector;

constexpr uint8_t kKeyEsc = 0x01;
constexpr uint8_t kKeyE = 0x12;
constexpr uint8_t kKeyQuit = 0x1E;  // A on QWERTY, Q on AZERTY
constexpr uint8_t kKeyS = 0x1F;
constexpr uint8_t kKeyH = 0x23;
constexpr uint8_t kKeyC = 0x2E;
constexpr uint8_t kKeyF9 = 0x43;
constexpr uint8_t kKeyLeft = 0x4B;
constexpr uint8_t kKeyRight = 0x4D;

void InstallKeyboard();
void RemoveKeyboard();
void ClearKeys();
void KeyboardHandler();  // vector 0x09
// True when any flag from 1 to 127 is set.
bool AnyKeyDown();
