// A replay: everything that decides a run of the game, so that the run can
// be played again exactly, on any host. The format is text, one item a
// line (docs/replays.md):
//   falldowns replay 1
//   seed 4417523          the time of day at start, in hundredths
//   turbo 0               the -turbo value the game took
//   best 120              the score high.dat gave at start
//   1193180 1E            a key byte (hex) and the machine time at which
//   ...                   it reached the keyboard controller (timer cycles)
//   quit 35123456         the player closed the program then (when so)
//   score 340             the best score of the run's games
//   end 35201234          the machine time at which the program ended
// Nothing of the host (scale, look, volume) is in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host.h"

constexpr int kReplayVersion = 1;
// Far beyond hours of play (a byte a line, a dozen characters each); a
// bigger file is no replay of ours, and is not read into memory.
constexpr size_t kReplayMaxBytes = 16u << 20;

struct ReplayKey {
  uint64_t time;
  uint8_t byte;
  bool operator==(const ReplayKey&) const = default;
};

struct Replay {
  uint32_t seed = 0;
  int16_t turbo = 0;
  int16_t best = 0;
  std::vector<ReplayKey> keys;  // in time order
  uint64_t quit = kNever;
  int16_t score = 0;
  uint64_t end = 0;
  bool operator==(const Replay&) const = default;
};

// A byte a keyboard sends: a make code, its break code, or a prefix.
bool IsKeyByte(uint8_t byte);

std::string ReplayText(const Replay& replay);

// `name` is what the messages call the file. False with "NAME:LINE: what is
// wrong" in *error on anything that is not a whole replay of this version:
// nothing of a bad file is ever played.
bool ParseReplay(std::string_view text, const std::string& name, Replay* replay,
                 std::string* error);

// Reads and parses the file at `path`, refusing one over kReplayMaxBytes
// before reading it.
bool ReadReplayFile(const std::string& path, Replay* replay, std::string* error);
