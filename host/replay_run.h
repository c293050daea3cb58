// Runs of the program that keep a replay, or play one back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/replay.h"
#include "pc/host.h"

class RecordingHost;

// Runs the program on `host` as RunProgram does, and keeps the run in
// *replay: its inputs, its score and its end.
int RunRecorded(Host& host, const std::vector<std::string>& args, Replay* replay);

// The run `recorder` has kept so far, with the game's own turbo value,
// starting best and score. A run that has not ended ends with a quit at
// the machine's time now, as a page closed then: its replay plays to there.
Replay RecordedRun(const RecordingHost& recorder, bool ended);

// True when `replay` set a new best score and beats the game `kept` holds
// (a best.replay's text; none, or one that is no replay, it beats).
bool BetterThanKept(const Replay& replay, const std::string* kept);

struct ReplayOutcome {
  int code = 0;          // the program's exit code
  int16_t score = 0;     // the best score of its games
  uint64_t end = 0;      // the machine time at which it ended
  bool stopped = false;  // the host stopped it early (Esc, the window closed)
};

// Plays `replay` on `host`, in a folder of its own made beside the current
// one's files: high.dat there holds the replay's best score, fall.pic is a
// copy of the current folder's. So the game finds what it found then, and
// the player's high.dat is never written. False with the reason when that
// folder cannot be made.
bool RunReplay(Host& host, const Replay& replay, ReplayOutcome* outcome, std::string* error);

// Keeps a run's replay in the current folder, beside high.dat: last.replay
// always, and best.replay when the run set a new best score and beats the
// game best.replay holds. As two copies of the game ending at once keep
// the better score in high.dat, they keep the better game in best.replay.
// Each file is replaced whole, never half written. *best says whether
// best.replay took this run; false with the reason.
bool KeepReplay(const Replay& replay, bool* best, std::string* error);

// What differs between the run a replay claims and the run it played; ""
// when it played as recorded.
std::string ReplayMismatch(const Replay& replay, const ReplayOutcome& outcome);
