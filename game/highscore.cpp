#include "game/highscore.h"

#include <algorithm>

#include "game/main.h"
#include "pc/dos.h"

int16_t HighScore;
int16_t StartHighScore;
int16_t RunHighScore;

constexpr char kHighScoreFile[] = "high.dat";

// The score on the first line of the file open as `handle`, 0 when that
// line is no number.
static int16_t ReadScore(uint16_t handle) {
  // The first line: up to a carriage return or an end-of-file mark, at
  // most 255 characters. A line feed is just a character.
  char line[256];
  size_t length = 0;
  bool ended = false;
  while (!ended && length < 255) {
    char block[128];
    uint16_t done;
    const uint16_t error = DosRead(handle, block, sizeof block, done);
    if (error) FatalError(uint8_t(error));
    if (done == 0) break;
    for (uint16_t i = 0; i < done && length < 255; ++i) {
      if (block[i] == 13 || block[i] == 26) {
        ended = true;
        break;
      }
      line[length++] = block[i];
    }
  }
  int32_t value;
  if (!TextToInt(std::string_view(line, length), value)) return 0;
  return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

void LoadHighScore() {
  HighScore = StartHighScore = RunHighScore = 0;
  uint16_t handle;
  if (DosOpen(kHighScoreFile, kDosOpenRead, handle) != kDosOk) return;
  const int16_t score = ReadScore(handle);
  const uint16_t error = DosClose(handle);
  if (error) FatalError(uint8_t(error));
  HighScore = StartHighScore = score;
}

[[noreturn]] static void SaveFailed(uint16_t handle, uint8_t code) {
  DosClose(handle);
  FatalError(code);
}

void SaveHighScore() {
  // high.dat is this copy's alone while it saves: another copy of the game
  // ending at the same moment waits, then finds this one's score. Either
  // may have saved a better score while the other ran, so the better of
  // the file's score and this run's is kept.
  uint16_t handle;
  uint16_t error = DosOpenToReplace(kHighScoreFile, handle);
  if (error) FatalError(uint8_t(error));
  const int16_t best = std::max(HighScore, ReadScore(handle));
  // The line replaces the file whole, so high.dat holds the old score or
  // the new one, never a part of either.
  const std::string text = IntToText(best) + "\r\n";
  uint16_t done;
  error = DosReplace(handle, text.data(), uint16_t(text.size()), done);
  if (error) SaveFailed(handle, uint8_t(error));
  if (done < text.size()) SaveFailed(handle, 101);
  error = DosClose(handle);
  if (error) FatalError(uint8_t(error));
}

std::string IntToText(int32_t value) {
  return std::to_string(value);
}
