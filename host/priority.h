// The machine's thread wakes 70 to 170 times a second, runs for some
// microseconds and sleeps again; a retrace is 64 us long. On a computer
// whose cores are all busy the scheduler would let it wait milliseconds
// after a wake-up, and the retraces would come late.
#pragma once

#include <chrono>

// Asks for wake-ups on time for the calling thread, as far as the system
// allows: the lowest real-time priority where the player may have it (root,
// or a real-time limit), else the shortest time slices (Linux 6.12 and
// later let such a thread go before a busy one when it wakes; older kernels
// keep their default). Threads it starts later begin as ordinary ones. On
// Windows: the "Games" multimedia class.
void WakeOnTime();

// Sleeps the calling thread until `when`, as precisely as the system can
// wake it: to the microsecond on Linux, through a high-resolution waitable
// timer on Windows (whose plain Sleep would round up to 15.6 ms).
void SleepUntil(std::chrono::steady_clock::time_point when);
