// Keyboard state: one flag per set-1 scan code, 1 while the key is down.
#pragma once

#include <cstdint>

#include "pc/cpu.h"

extern uint8_t KeyState[128];
extern InterruptHandler SavedKeyboardVector;

constexpr uint8_t kScanEsc = 0x01;
constexpr uint8_t kScanE = 0x12;
constexpr uint8_t kScanQuit = 0x1E;  // A on QWERTY, Q on AZERTY
constexpr uint8_t kScanS = 0x1F;
constexpr uint8_t kScanH = 0x23;
constexpr uint8_t kScanC = 0x2E;
constexpr uint8_t kScanF9 = 0x43;
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kScanRight = 0x4D;

void InstallKeyboard();
void RemoveKeyboard();
void ClearKeys();
void KeyboardHandler();  // vector 0x09
// True when any flag from 1 to 127 is set.
bool AnyKeyDown();
