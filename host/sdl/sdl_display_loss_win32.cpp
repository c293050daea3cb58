// On Windows the display goes only with the session, and the session's
// end (logging off, shutting down, an installer's restart) comes as
// WM_QUERYENDSESSION and WM_ENDSESSION. SDL lets both pass unseen: they
// are sent to the window, not posted, so SDL_SetWindowsMessageHook never
// sees them. The window's procedure is wrapped to hear them; the game then
// ends as on a quit signal, through its shutdown, and saves the best score.
#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include "host/quit_signals_win32.h"
#include "host/sdl/sdl_display_loss.h"

namespace {

WNDPROC SdlProcedure = nullptr;

LRESULT CALLBACK SessionProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_QUERYENDSESSION) {
    // The game has not saved yet: the session waits (Windows shows the
    // reason) until it has, and goes on by itself once the game is gone.
    QuitForSession();
    ShutdownBlockReasonCreate(window, L"FALLDOWNS is saving the best score");
    return FALSE;
  }
  if (message == WM_ENDSESSION && w) {
    // The session ends all the same (the player chose to end it now):
    // the game is told, and is given what time Windows allows.
    QuitForSession();
    return 0;
  }
  return CallWindowProcW(SdlProcedure, window, message, w, l);
}

}  // namespace

void WatchDisplay(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return;
  HWND handle = info.info.win.window;
  SdlProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SessionProcedure)));
}

bool DisplayLost() {
  return false;
}
