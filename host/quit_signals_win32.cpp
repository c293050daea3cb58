// Quitting on Windows, as the four signals do on Linux: Ctrl+C and
// Ctrl+Break end the game through its normal shutdown, which saves the best
// score. A later one never cuts the save short: once the save is done it
// ends the program at once, before that kQuitGraceSeconds later, should the
// shutdown be stuck. The console closed, a logoff or a shutdown end the
// process when the handler returns, so the handler waits for the save
// first, within the time Windows gives (5 s at a close).
#include "host/quit_signals_win32.h"

#include <windows.h>

#include <atomic>

#include "host/quit_signals.h"

namespace {

// The exit code of a program that Ctrl+C ends (STATUS_CONTROL_C_EXIT).
constexpr UINT kEndedByControlC = 0xC000013A;

std::atomic<bool> Signalled = false;
std::atomic<bool> Later = false;
// Set once the best score is saved; a handler's thread waits for it.
HANDLE Saved = nullptr;

bool SaveDone() {
  return Saved && WaitForSingleObject(Saved, 0) == WAIT_OBJECT_0;
}

// Each event comes on a thread of its own, which may wait.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (!Signalled.exchange(true)) return TRUE;
      if (SaveDone()) return FALSE;  // the default: the program ends at once
      if (Later.exchange(true)) return TRUE;
      if (Saved && WaitForSingleObject(Saved, kQuitGraceSeconds * 1000) == WAIT_OBJECT_0)
        return FALSE;
      ExitProcess(kEndedByControlC);
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      Signalled = true;
      if (Saved) WaitForSingleObject(Saved, 4500);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void CatchQuitSignals() {
  Saved = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool QuitSignalled() {
  return Signalled;
}

void QuitSignalsAfterSave() {
  if (Saved) SetEvent(Saved);
}

void QuitForSession() {
  Signalled = true;
}
