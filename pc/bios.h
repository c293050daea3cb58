// The BIOS services the program calls: the system clock handler on vector
// 0x08, the video services of interrupt 0x10, and the do-nothing user-tick
// handler on 0x1C. Installed by PcReset.
#pragma once

#include <cstdint>

// Ticks since midnight, as at 0040:006C, advanced by the clock handler.
extern uint32_t BiosTickCount;

void BiosReset();
// Vector 0x08 at power-on: counts the time of day, raises 0x1C, signals
// end of interrupt.
void BiosClockHandler();
// Vector 0x09 at power-on: takes the byte from port 0x60 and acknowledges.
void BiosKeyboardHandler();
// Vector 0x1C at power-on: returns at once.
void BiosUserTickHandler();

// Interrupt 0x10 function 0x00: set video mode (0x13 or a text mode).
void BiosSetVideoMode(uint8_t mode);
// Interrupt 0x10 function 0x0F: current video mode. The text screen here
// is always 25 rows, so no row count needs recording beside it.
uint8_t BiosGetVideoMode();
// Interrupt 0x10 function 0x1130: font address for a selector (6: 8x16).
const uint8_t* BiosGetFont(uint8_t selector);
