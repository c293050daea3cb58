/*
 * Turns keyboard interrupts into a table of flags that the program can poll: KeyboardHandler holds
 * vector 0x09 between InstallKeyboard and RemoveKeyboard, which puts back the handler found there.
 */
#include "machine/keyboard.h"

#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/pic.h"

uint8_t KeyState[128];
InterruptHandler SavedKeyboardVector;

void InstallKeyboard() {
  ClearKeys();
  SavedKeyboardVector = DosGetVector(0x09);
  DosSetVector(0x09, KeyboardHandler);
}

void RemoveKeyboard() {
  DosSetVector(0x09, SavedKeyboardVector);
}

void ClearKeys() {
  for (uint8_t& flag : KeyState) flag = 0;
}

// Byte 0x1E sets flag 30; its release, 0x9E, clears it.
void KeyboardHandler() {
  const uint8_t code = InPort(kKeyboardDataPort);
  OutPort(kPicCommandPort, kPicEoi);
  // No state between bytes: a 0xE0 prefix reads as the release of 0x60.
  if (code & 0x80)
    KeyState[code - 0x80] = 0;
  else
    KeyState[code] = 1;
}

bool AnyKeyDown() {
  for (int code = 1; code < 128; ++code)
    if (KeyState[code]) return true;
  return false;
}
