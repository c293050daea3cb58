/*
 * Takes the game from start-up to exit: GameMain sets up the machine, runs the menu, saves the
 * high score and puts the hardware back. FatalError is the other way out and shares
 * RestoreHardware with it, so KeyboardHooked records whether there is a keyboard handler to
 * remove.
 */
#include "game/main.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/elements.h"
#include "game/highscore.h"
#include "game/menu.h"
#include "game/picture.h"
#include "machine/keyboard.h"
#include "machine/random.h"
#include "machine/sound.h"
#include "machine/text.h"
#include "machine/timer.h"
#include "machine/video.h"
#include "pc/dos.h"

int16_t TurboValue;
uint8_t* BackBuffer;

static bool KeyboardHooked;

// Takes leading spaces, one sign and an optional $ for hex, so "-$10" gives -16. Anything after
// the digits, even a space, fails, and a failure leaves value at 0.
bool TextToInt(std::string_view text, int32_t& value) {
  value = 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  // Refuses empty text, a lone sign and a bare $.
  if (i == text.size()) return false;
  uint64_t number = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return false;
    number = number * (hex ? 16 : 10) + uint64_t(digit);
    // Checking after every digit keeps the 64-bit number from overflowing. The decimal limit is
    // one above the largest int32_t so that -2147483648 gets through; without the minus it is
    // refused below.
    if (number > (hex ? 0xFFFFFFFFull : 0x80000000ull)) return false;
  }
  if (hex) {
    // Hex digits are a 32-bit pattern: $FFFFFFFF is -1.
    const uint32_t bits = uint32_t(number);
    value = int32_t(negative ? 0u - bits : bits);
    return true;
  }
  if (!negative && number > 0x7FFFFFFF) return false;
  value = int32_t(negative ? -int64_t(number) : int64_t(number));
  return true;
}

static void ReadOption() {
  TurboValue = 0;
  std::vector<std::string> words;
  std::string word;
  // The added space ends the last word, which would otherwise never be pushed.
  for (const char c : DosCommandTail() + ' ') {
    if (uint8_t(c) <= 32) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (words.size() < 2 || words[0] != "-turbo") return;
  int32_t value;
  // "-turbo 500" gives 200 and "-turbo -5" gives 0; a word that is no number leaves 0.
  if (TextToInt(words[1], value)) TurboValue = int16_t(std::clamp<int32_t>(value, 0, 200));
}

void RestoreHardware() {
  RemoveTimer();
  ClearKeys();
  if (KeyboardHooked) {
    RemoveKeyboard();
    KeyboardHooked = false;
  }
  if (GraphicsActive) RestoreTextMode();
}

void FatalError(uint8_t code, std::source_location where) {
  // Comes before the message so that the text is written after the return to text mode.
  RestoreHardware();
  // The place: a hash of the source file as segment, its line as offset.
  uint16_t segment = 0;
  for (const char* c = where.file_name(); *c; ++c) segment = uint16_t(segment * 31 + uint8_t(*c));
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03u at %04X:%04X.\r\n", code, segment,
                unsigned(where.line() & 0xFFFF));
  DosWriteString(line);
  DosExit(code);
}

int GameMain() {
  // The modules come up as the program is loaded: the console records the
  // text mode, then video, timer and keyboard set their starting state.
  VideoStartup();
  TextStartup();
  TimerStartup();
  SoundStartup();
  ClearKeys();
  // Set here as well, so that another call in the same process starts with nothing left from the
  // last.
  HighScore = StartHighScore = RunHighScore = 0;
  BackBuffer = nullptr;
  KeyboardHooked = false;

  ReadOption();
  const TimeOfDay now = DosGetTime();
  Randomize(HundredthsOfDay(now));
  LoadHighScore();
  InitGraphics();
  LoadRomFont();
  InstallKeyboard();
  KeyboardHooked = true;
  ClearKeys();
  // With the option held to 0..200, the argument runs from 100 to 300.
  InstallTimer(100 + int32_t(TurboValue));
  InitPalette();
  LoadPalette(PaletteBuffer);
  BackBuffer = DosAllocate(64000);
  if (!BackBuffer) FatalError(203);
  ClearBuffer(BackBuffer);
  LoadPicture(BackBuffer, "fall.pic");
  SoundEnabled = 1;
  try {
    RunMenu();
  } catch (const QuitSignal&) {
    // The window was closed: leave as if the player had quit.
  }

  // Reached after a QuitSignal too, so closing the window still saves the score.
  SaveHighScore();
  DosFree(BackBuffer);
  BackBuffer = nullptr;
  RestoreHardware();
  return 0;
}
