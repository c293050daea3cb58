// The program's exit codes beyond the game's own, and the game's own in
// words, for a player at a terminal.
#pragma once

// Of the hosts themselves, as BSD's sysexits name them.
constexpr int kExitUsage = 64;         // a bad setting or script
constexpr int kExitDataError = 65;     // a bad replay, or one that does not play as it says
constexpr int kExitUnavailable = 69;   // no window can be opened
constexpr int kExitCannotCreate = 73;  // no folder to play a replay in
// An input/output error once the best score was saved: the display went,
// high.dat's folder did not reach the disk, or the trace was not written.
constexpr int kExitIoError = 74;
constexpr int kExitDisplayLost = kExitIoError;
// As the game's own "no memory" end.
constexpr int kExitNoMemory = 203;

// What the game's exit code `code` (not 0) means.
const char* ExitReason(int code);
