// The tick timer: counter 0 raised to `rate` interrupts a second
// (InstallTimer), the game's clock; every (ChainLimit + 1)-th tick goes on
// to the system's clock.
#pragma once

#include <cstdint>

#include "pc/cpu.h"

extern int32_t TickCount;
extern int32_t SoundTicks;
extern int16_t SoundDuration;
extern uint16_t ChainCount;
extern uint16_t ChainLimit;
extern bool TimerInstalled;
extern InterruptHandler SavedClockVector;
extern InterruptHandler SavedTickVector;

void TimerStartup();  // not installed, SoundDuration 5
void InstallTimer(int32_t rate);
void RemoveTimer();
void ResetTicks();
void ClockHandler();  // vector 0x08
void TickHandler();   // vector 0x1C

// rate / 18.2 truncated, divided as the 80-bit FPU divides it.
uint16_t ChainLimitFor(int32_t rate);
