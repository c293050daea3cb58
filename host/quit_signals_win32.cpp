// Quitting on Windows, as the four signals do on Linux: Ctrl+C and
// Ctrl+Break end the game through its normal shutdown, which saves the best
// score; a second one ends it at once. The console closed, or the session
// ending, ends the process when the handler returns, so the handler waits
// for the shutdown first, within the time Windows gives (5 s at a close).
#include "host/quit_signals_win32.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "host/quit_signals.h"

namespace {

std::atomic<bool> Signalled = false;

// Set by the program's end; the handler's thread waits for it.
HANDLE Finished = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      // The second one has the default effect: the program ends at once.
      return Signalled.exchange(true) ? FALSE : TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      Signalled = true;
      if (Finished) WaitForSingleObject(Finished, 4500);
      return TRUE;
  }
  return FALSE;
}

void SetFinished() {
  if (Finished) SetEvent(Finished);
}

}  // namespace

void CatchQuitSignals() {
  Finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atexit(SetFinished);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool QuitSignalled() {
  return Signalled;
}

void QuitForSession() {
  Signalled = true;
}
