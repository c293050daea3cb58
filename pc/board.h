// The board the chips sit on: the host it runs on, machine time, the I/O
// bus that decodes port numbers to chips, and the trace of what happens on
// it. Chips read the time and the trace here, never the processor.
#pragma once

#include <cstdint>

#include "pc/host.h"

// The computer this PC runs on, connected by PcReset.
extern Host* PcHost;

// Machine time in timer input cycles; the processor's idle loop moves it.
extern uint64_t MachineTime;

// IN and OUT: each port goes to the chip that decodes it; an unused port
// reads as 0xFF, nothing on the bus.
// Set by every IN and every reading of the time of day: the program looked
// at something that moves with machine time (the retrace, a counter, the
// clock). The processor's idle loop clears it.
extern bool PcLooked;
uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);

// Formats one event line when the host keeps a trace.
void PcTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
