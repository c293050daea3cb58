// The player's settings, each named once: its name in the environment and
// in the page's address, its words or its range, its default, and the
// message a value it does not take gets. The window, the headless host and
// the page all read them here, through one reader. Unset and empty are the
// same: the default.
#pragma once

#include <cstdint>
#include <string>

#include "host/frame_scale.h"
#include "host/lcd_look.h"

struct Setting {
  enum Kind {
    kWords,    // one of `words`, the first the default; the value is its index
    kWhole,    // a whole number from `low` to `high`, in decimal digits
    kSeconds,  // digits with at most one point
    kText,     // any text: a file's name
  };
  const char* name;     // FALLDOWNS_SCALE
  const char* address;  // "scale", as the page's address has it (?scale=); null where it has none
  Kind kind;
  const char* words[4];  // kWords; unused ones null
  double low, high;      // kWhole
  double fallback;       // the value when unset (kWhole, kSeconds)
  const char* file =
      nullptr;  // "scale", its word in the window's settings file; null where it has none
};

// FALLDOWNS_VOLUME's default. At 30 the 5000 Hz cue, the loudest to the
// ear, sits near -20 LUFS and the low cues near -23, the level of a game's
// sounds on a desktop; a square wave at the same peak as music is far
// louder than it.
constexpr int kDefaultVolume = 30;

extern const Setting kHostSetting;        // sdl, headless
extern const Setting kScaleSetting;       // sharp, nearest, fill
extern const Setting kLcdSetting;         // plain, ghost
extern const Setting kVolumeSetting;      // 0 to 100
extern const Setting kKeysSetting;        // letter, position
extern const Setting kBackgroundSetting;  // stand, run
extern const Setting kInputSetting;       // the headless host's script
extern const Setting kTraceSetting;       // its trace file
extern const Setting kSeedSetting;        // its seed, instead of the time of day
extern const Setting kIdleLimitSetting;   // its idle limit in machine seconds
extern const Setting kFrameLogSetting;    // the window's log of retraces and speaker changes
extern const Setting kReplaySetting;      // a replay to play instead of the player

// Every setting, for finding one by its address name.
extern const Setting* const kSettings[];
extern const int kSettingCount;

// What a setting says.
struct SettingValue {
  bool given = false;  // set and not empty
  double number = 0;   // the word's index, the number, or the fallback
  std::string text;    // as given
};

// `text` (null: unset) as `setting` reads it. False, with "NAME must be
// ..., not 'TEXT'" in *error, for a value it does not take; *value then
// holds the default.
bool ReadSetting(const Setting& setting, const char* text, SettingValue* value, std::string* error);

// The setting as the environment has it, or else as the settings file
// does (for the window; SetSettingFromFile): the environment goes first.
bool SettingFromEnvironment(const Setting& setting, SettingValue* value, std::string* error);

// A value the settings file gives, already read right; or none of them.
void SetSettingFromFile(const Setting& setting, const std::string& text);
void ClearSettingsFromFile();

// Seconds as the settings and the headless script write them: digits with
// at most one point ("2", "0.5", ".5", "2."). False for anything else.
bool ReadSeconds(const std::string& text, double* seconds);

// What a value must be, as a bad one is told: "must be plain or ghost".
std::string SettingRule(const Setting& setting);

// The setting whose address name is `address`; null for none.
const Setting* SettingByAddress(const std::string& address);

// The settings a host takes as its own types; false with the message, and
// the default, for a bad value.
bool ParseScaleMode(const char* text, ScaleMode* mode, std::string* error);
bool ParseLcdLook(const char* text, LcdLook* look, std::string* error);
bool ParseVolume(const char* text, int* volume, std::string* error);
