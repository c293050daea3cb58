// The processor as the machine services see it: the interrupt flag, the
// vector table and the idle loop; IN and OUT go out on the board's bus. Everything runs on one
// thread; an interrupt is taken only where a real CPU would notice it and this one can: at
// EnableInterrupts and inside Idle.
#pragma once

#include <cstdint>

#include "pc/board.h"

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

// The vector table: set and read through DosSetVector and DosGetVector.
extern InterruptHandler InterruptVectors[256];

void DisableInterrupts();  // CLI
void EnableInterrupts();   // STI; pending requests are taken at once
bool InterruptsEnabled();

// INT n: runs the handler with interrupts masked and puts the flag back.
void RaiseInterrupt(uint8_t vector);

// Lets the machine run to its next event, the way a HLT in a poll loop
// would: every wait of the program calls it. With interrupts masked only
// the retrace edges wake it; ticks that fall meanwhile leave one request.
// A program that read no port since its last wait, with nothing drawn
// still to be shown, is woken by interrupts alone, as a HLT is: it cannot
// see the retraces, which still come, each at its time.
void Idle();
