// Being told to quit by a signal: SIGINT (Ctrl+C), SIGTERM, SIGHUP (the
// terminal the game was started from closed) and SIGQUIT (Ctrl+\) end the
// game as closing the window does, through its normal shutdown, so that the
// best score is saved. SIGTSTP (Ctrl+Z) stops it as usual.
//
// The first of them starts the shutdown; more may follow at once (a closed
// terminal sends SIGHUP twice, a logout SIGTERM and then SIGHUP), and none
// of them cuts the save short. Once the save is done a further one ends the
// program at once; before that, it ends the program kQuitGraceSeconds later
// should the shutdown be stuck. A signal that was ignored when the program
// started (nohup, a background job) stays ignored.
#pragma once

constexpr unsigned kQuitGraceSeconds = 5;

// Installs the handlers; the program calls it once, first thing.
void CatchQuitSignals();

// True once one of those signals has arrived.
bool QuitSignalled();

// The program has ended and saved its best score: a quit signal from now
// on ends it at once.
void QuitSignalsAfterSave();
