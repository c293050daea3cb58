// The processor as the machine services see it: the interrupt flag, the
// vector table, port I/O and the idle loop. Everything runs on one thread;
// an interrupt is taken only where a real CPU would notice it and this one
// can: at EnableInterrupts and inside Idle.
#pragma once

#include <cstdint>

#include "host/host.h"

using InterruptHandler = void (*)();

// Thrown out of Idle once the host asks the program to close; the game's
// entry catches it and shuts down as after the quit key.
struct QuitSignal {};

// Thrown by DosExit; the host's runner ends the program with the code.
struct ProgramExit {
  int code;
};

// Puts the machine in its power-on state and connects it to a host.
void PcReset(Host* host);
extern Host* PcHost;

// Machine time, advanced only by Idle.
extern uint64_t MachineTime;

// The vector table: set and read through DosSetVector and DosGetVector.
extern InterruptHandler InterruptVectors[256];

void DisableInterrupts();  // CLI
void EnableInterrupts();   // STI; pending requests are taken at once
bool InterruptsEnabled();

// INT n: runs the handler with interrupts masked and puts the flag back.
void RaiseInterrupt(uint8_t vector);

uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);

// Lets the machine run to its next event, the way a HLT in a poll loop
// would: every wait of the program calls it. With interrupts masked only
// the retrace edges wake it; ticks that fall meanwhile leave one request.
void Idle();

// Trace helper: formats one event line when the host keeps a trace.
void PcTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
