// The interrupt controller, lines 0 (timer) and 1 (keyboard) of the
// master 8259: one request latched per line, an in-service bit per line,
// fully nested priority (line 0 first), non-specific EOI on port 0x20.
#pragma once

#include <cstdint>

constexpr uint16_t kPicCommandPort = 0x20;
constexpr uint8_t kPicEoi = 0x20;
constexpr uint8_t kPicVectorBase = 0x08;  // line n raises vector 8 + n

extern uint8_t PicRequest;    // IRR, bit per line
extern uint8_t PicInService;  // ISR, bit per line

void PicReset();
// A device raises its line; a second request before it is taken is lost.
void PicRaise(int line);
// The highest-priority line that may interrupt now, or -1.
int PicNextLine();
// The CPU acknowledges the line: request moves to in-service.
void PicAcknowledge(int line);
void PicWrite(uint16_t port, uint8_t value);
