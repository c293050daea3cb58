// The VGA: 64 KiB of video memory at segment 0xA000 (offsets are 16 bits
// wide and wrap, as in a real segment), the DAC on ports 0x3C8/0x3C9, and
// input status 1 on 0x3DA, bit 3 set during vertical retrace. Mode 0x13
// scans 449 lines of 800 dots at 25.175 MHz: 70.086 frames a second.
#pragma once

#include <cstdint>

constexpr uint16_t kDacReadIndexPort = 0x3C7;
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;
constexpr uint16_t kInputStatusPort = 0x3DA;
constexpr uint8_t kStatusRetrace = 0x08;

extern uint8_t VgaMemory[65536];
extern uint8_t VgaDac[256 * 3];  // 6-bit red, green, blue per entry
extern uint8_t VgaDacIndex;
extern uint8_t VgaDacComponent;  // 0 red, 1 green, 2 blue next
extern uint8_t VgaMode;

void VgaReset();  // text mode 3
void VgaWrite(uint16_t port, uint8_t value);
uint8_t VgaRead(uint16_t port);

// Frame timing in machine time: frame n's retrace starts at
// VgaRetraceStart(n) and lasts two scan lines.
uint64_t VgaRetraceStart(uint64_t frame);
uint64_t VgaRetraceEnd(uint64_t frame);
bool VgaInRetrace(uint64_t time);
// The next retrace edge (start or end) after `time`.
uint64_t VgaNextEdge(uint64_t time);
// The start of the first retrace at `time` or after it.
uint64_t VgaRetraceFrom(uint64_t time);
