#include "game/highscore.h"

#include <algorithm>

#include "game/main.h"
#include "pc/dos.h"

int16_t HighScore;

constexpr char kHighScoreFile[] = "high.dat";
constexpr char kNewHighScoreFile[] = "high.tmp";

void LoadHighScore() {
  HighScore = 0;
  uint16_t handle;
  if (DosOpen(kHighScoreFile, kDosOpenRead, handle) != kDosOk) return;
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
  const uint16_t error = DosClose(handle);
  if (error) FatalError(uint8_t(error));
  int32_t value;
  if (TextToInt(std::string_view(line, length), value))
    HighScore = int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

[[noreturn]] static void SaveFailed(uint16_t handle, uint8_t code) {
  DosClose(handle);
  DosDelete(kNewHighScoreFile);
  FatalError(code);
}

void SaveHighScore() {
  // The score goes into a new file that then replaces high.dat whole, so
  // high.dat holds the old score or the new one, never a part of either.
  // A high.dat that may not be written refuses the save as it always did.
  uint16_t handle;
  uint16_t error = DosOpen(kHighScoreFile, kDosOpenWrite, handle);
  if (error == kDosOk)
    DosClose(handle);
  else if (error != kDosFileNotFound)
    FatalError(uint8_t(error));

  error = DosCreate(kNewHighScoreFile, handle);
  if (error) FatalError(uint8_t(error));
  const std::string text = IntToText(HighScore) + "\r\n";
  uint16_t done;
  error = DosWrite(handle, text.data(), uint16_t(text.size()), done);
  if (error) SaveFailed(handle, uint8_t(error));
  if (done < text.size()) SaveFailed(handle, 101);
  error = DosClose(handle);
  if (error) {
    DosDelete(kNewHighScoreFile);
    FatalError(uint8_t(error));
  }
  error = DosRename(kNewHighScoreFile, kHighScoreFile);
  if (error) {
    DosDelete(kNewHighScoreFile);
    FatalError(uint8_t(error));
  }
}

std::string IntToText(int32_t value) {
  return std::to_string(value);
}
