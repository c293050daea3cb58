// The window in which a person plays: SDL's window, audio, keys and the wall
// clock behind the Host interface.
#pragma once

#include <string>
#include <vector>

// Runs the program (`args`, the words after its name) in a window, hidden
// until the program sets mode 0x13, with the audio device if there is one;
// without one the game runs silent. The window's settings come from the
// environment (settings.h). Returns the program's exit code, or 64 for a
// bad setting and 69 when no window can be opened, each told on standard
// error, as are the game's failures and a lost display (74).
int RunSdlHost(const std::vector<std::string>& args);
