// What the program does on this computer's system before the game starts
// and once it has ended. One form a system (system_posix.cpp,
// system_win32.cpp); the build links the one that fits.
#pragma once

// First thing: the standard files in order, so that the game's lines and
// the host's reach the player; on Windows, also the player's folder.
void StartOnSystem();

// Last thing, with the exit code: where the failure lines had nowhere to
// go (Windows, started from the desktop), they are shown now. Returns the
// exit code.
int EndOnSystem(int code);
