// The program's exit codes beyond the game's own, and the game's own in
// words, for a player at a terminal.
#pragma once

// Of the hosts themselves, as BSD's sysexits name them.
constexpr int kExitUsage = 64;         // a bad setting or script
constexpr int kExitDataError = 65;     // a bad replay, or one that does not play as it says
constexpr int kExitUnavailable = 69;   // no window can be opened
constexpr int kExitCannotCreate = 73;  // no folder to play a replay in
constexpr int kExitDisplayLost = 74;   // an input/output error: the display went
// As the game's own "no memory" end.
constexpr int kExitNoMemory = 203;

// What the game's exit code `code` (not 0) means.
const char* ExitReason(int code);
