// The program: start-up, the title screen and menu, shutdown.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

extern int16_t TurboValue;
extern uint8_t* BackBuffer;

// The cue of a key the menu or a round takes: a choice, sound on or off, a
// pause and its end, a quit, the end of "Game Over".
constexpr uint16_t kMenuCue = 5000;

// Runs the program from its first step to its normal end and returns 0.
// Every other end leaves through DosExit.
int GameMain();

// Undoes what is in force of the hardware set-up; safe at any point.
void RestoreHardware();

// Ends the program after a failure that nothing else handles: the report
// names the failing place as segment:offset (source file and line).
[[noreturn]] void FatalError(uint8_t code,
                             std::source_location where = std::source_location::current());

// Number text to a 32-bit value: leading blanks, an optional sign, decimal
// digits or '$' and hex digits. False, and 0, when the text is no number.
bool TextToInt(std::string_view text, int32_t& value);
