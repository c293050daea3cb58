// Wake-ups on time on Windows: the "Games" multimedia class for the
// machine's thread (the scheduler's boost for work that must keep a
// rhythm), and waits on a high-resolution waitable timer.
#include <windows.h>

#include "host/priority.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// Windows 10 1803 and later; before, a plain timer with the system's
// timer resolution raised to 1 ms for as long as the game runs.
HANDLE Timer() {
  thread_local HANDLE timer = [] {
    HANDLE made = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                         TIMER_ALL_ACCESS);
    if (made) return made;
    using BeginPeriod = UINT(WINAPI*)(UINT);
    if (HMODULE winmm = LoadLibraryW(L"winmm.dll"))
      if (auto begin = reinterpret_cast<BeginPeriod>(
              reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod"))))
        begin(1);
    return CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }();
  return timer;
}

}  // namespace

void WakeOnTime() {
  // avrt.dll is loaded only here: a system without it plays on as it is.
  using SetCharacteristics = HANDLE(WINAPI*)(LPCWSTR, LPDWORD);
  if (HMODULE avrt = LoadLibraryW(L"avrt.dll")) {
    if (auto set = reinterpret_cast<SetCharacteristics>(
            reinterpret_cast<void*>(GetProcAddress(avrt, "AvSetMmThreadCharacteristicsW")))) {
      DWORD task = 0;
      set(L"Games", &task);
    }
  }
  Timer();
}

void SleepUntil(std::chrono::steady_clock::time_point when) {
  const auto left = when - std::chrono::steady_clock::now();
  if (left <= decltype(left)::zero()) return;
  const HANDLE timer = Timer();
  // A relative due time, in 100 ns units, negative.
  LARGE_INTEGER due;
  due.QuadPart = -std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() / 100;
  if (due.QuadPart == 0) due.QuadPart = -1;
  if (timer && SetWaitableTimerEx(timer, &due, 0, nullptr, nullptr, nullptr, 0)) {
    WaitForSingleObject(timer, INFINITE);
  } else {
    Sleep(DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
  }
}
