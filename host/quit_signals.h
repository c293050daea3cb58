// Being told to quit by a signal: SIGINT (Ctrl+C), SIGTERM, SIGHUP (the
// terminal the game was started from closed) and SIGQUIT (Ctrl+\) end the
// game as closing the window does, through its normal shutdown, so that the
// best score is saved. A second signal ends the program at once, should the
// shutdown hang. SIGTSTP (Ctrl+Z) stops it as usual.
#pragma once

// Installs the handlers; the program calls it once, first thing.
void CatchQuitSignals();

// True once one of those signals has arrived.
bool QuitSignalled();
