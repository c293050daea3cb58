/*
 * Turns the text of a setting into a checked number or string, driven by a table of Setting
 * records. ReadSetting is the core: the Parse functions hand it their text directly, while
 * SettingFromEnvironment first picks the text from the environment or from what SetSettingFromFile
 * stored. SettingRule words the demand that ReadSetting puts into its error. The stored file
 * values are shared by the whole program, so they have to be in place before
 * SettingFromEnvironment can fall back on them.
 */
#include "host/settings.h"

#include <cstdio>
#include <cstdlib>
#include <map>

// clang-format off
const Setting kHostSetting       = {"FALLDOWNS_HOST", nullptr, Setting::kWords, {"sdl", "headless"}, 0, 0, 0};
const Setting kScaleSetting      = {"FALLDOWNS_SCALE", "scale", Setting::kWords, {"sharp", "nearest", "fill"}, 0, 0, 0, "scale"};
const Setting kLcdSetting        = {"FALLDOWNS_LCD", "lcd", Setting::kWords, {"plain", "ghost"}, 0, 0, 0, "lcd"};
const Setting kVolumeSetting     = {"FALLDOWNS_VOLUME", "volume", Setting::kWhole, {}, 0, 100, kDefaultVolume, "volume"};
const Setting kKeysSetting       = {"FALLDOWNS_KEYS", "keys", Setting::kWords, {"letter", "position"}, 0, 0, 0, "keys"};
const Setting kBackgroundSetting = {"FALLDOWNS_BACKGROUND", nullptr, Setting::kWords, {"stand", "run"}, 0, 0, 0, "background"};
const Setting kInputSetting      = {"FALLDOWNS_INPUT", nullptr, Setting::kText, {}, 0, 0, 0};
const Setting kTraceSetting      = {"FALLDOWNS_TRACE", nullptr, Setting::kText, {}, 0, 0, 0};
const Setting kSeedSetting       = {"FALLDOWNS_SEED", nullptr, Setting::kWhole, {}, 0, 4294967295.0, 0};
// Only kWhole is checked against low and high, so the zeros here set no limit; 600 is the number
// read when the setting is unset.
const Setting kIdleLimitSetting  = {"FALLDOWNS_IDLE_LIMIT", nullptr, Setting::kSeconds, {}, 0, 0, 600};
const Setting kFrameLogSetting   = {"FALLDOWNS_FRAME_LOG", nullptr, Setting::kText, {}, 0, 0, 0};
const Setting kReplaySetting     = {"FALLDOWNS_REPLAY", nullptr, Setting::kText, {}, 0, 0, 0};
// clang-format on

const Setting* const kSettings[] = {
    &kHostSetting, &kScaleSetting,      &kLcdSetting,      &kVolumeSetting,
    &kKeysSetting, &kBackgroundSetting, &kInputSetting,    &kTraceSetting,
    &kSeedSetting, &kIdleLimitSetting,  &kFrameLogSetting, &kReplaySetting,
};
const int kSettingCount = int(sizeof kSettings / sizeof kSettings[0]);

namespace {

// Stops at four as well as at a null, since a setting that uses all four words has no null after
// them.
int WordCount(const Setting& setting) {
  int count = 0;
  while (count < 4 && setting.words[count]) ++count;
  return count;
}

// Decimal digits, as many as there are; past `high` it stops counting, so
// no length overflows.
bool ReadWhole(const std::string& text, double high, double* value) {
  double number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // With high 100, "12345" goes 1, 12, 123 and stays there, already too large for the caller's
    // range check; the characters after that must still be digits.
    if (number <= high) number = number * 10 + (c - '0');
  }
  *value = number;
  return !text.empty();
}

std::string WholeText(double number) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", number);
  return text;
}

}  // namespace

bool ReadSeconds(const std::string& text, double* value) {
  int digits = 0, points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return false;
    }
  }
  // A lone "." has no digit and is refused here; signs, exponents and spaces were refused in the
  // loop, so strtod sees only plain decimals.
  if (digits == 0 || points > 1) return false;
  *value = std::strtod(text.c_str(), nullptr);
  return true;
}

std::string SettingRule(const Setting& setting) {
  switch (setting.kind) {
    case Setting::kWords: {
      const int count = WordCount(setting);
      std::string rule = "must be ";
      for (int i = 0; i < count; ++i) {
        // The last word follows " or " and those between a comma, as in "must be sharp, nearest or
        // fill".
        rule += i == 0 ? "" : i + 1 == count ? " or " : ", ";
        rule += setting.words[i];
      }
      return rule;
    }
    case Setting::kWhole:
      return "must be a whole number from " + WholeText(setting.low) + " to " +
             WholeText(setting.high);
    case Setting::kSeconds:
      return "must be a number of seconds";
    case Setting::kText:
      break;
  }
  return "must be a file's name";
}

bool ReadSetting(const Setting& setting, const char* text, SettingValue* value,
                 std::string* error) {
  *value = SettingValue();
  value->number = setting.kind == Setting::kWords ? 0 : setting.fallback;
  if (!text || !*text) return true;
  const std::string given = text;
  bool valid = true;
  // Parsing fills a local copy, so volume "101" can be read as 101 and refused while value->number
  // keeps its default of 30.
  double number = value->number;
  switch (setting.kind) {
    case Setting::kWords: {
      valid = false;
      for (int i = 0; i < WordCount(setting); ++i) {
        if (given == setting.words[i]) {
          number = i;
          valid = true;
        }
      }
      break;
    }
    case Setting::kWhole:
      valid = ReadWhole(given, setting.high, &number) && number >= setting.low &&
              number <= setting.high;
      break;
    case Setting::kSeconds:
      valid = ReadSeconds(given, &number);
      break;
    case Setting::kText:
      break;
  }
  if (!valid) {
    *error = std::string(setting.name) + " " + SettingRule(setting) + ", not '" + given + "'";
    return false;
  }
  value->given = true;
  value->number = number;
  value->text = given;
  return true;
}

namespace {

// Keyed by the Setting's address, so a lookup works only with the same global object, not with a
// copy of it.
std::map<const Setting*, std::string>& FileValues() {
  static std::map<const Setting*, std::string> values;
  return values;
}

}  // namespace

bool SettingFromEnvironment(const Setting& setting, SettingValue* value, std::string* error) {
  const char* text = std::getenv(setting.name);
  if (!text || !*text) {
    const auto found = FileValues().find(&setting);
    // Points into the map's own string, which stays valid until that entry is changed or cleared;
    // ReadSetting copies the text before it uses it.
    if (found != FileValues().end()) text = found->second.c_str();
  }
  return ReadSetting(setting, text, value, error);
}

void SetSettingFromFile(const Setting& setting, const std::string& text) {
  FileValues()[&setting] = text;
}

void ClearSettingsFromFile() {
  FileValues().clear();
}

const Setting* SettingByAddress(const std::string& address) {
  for (const Setting* setting : kSettings)
    if (setting->address && address == setting->address) return setting;
  return nullptr;
}

bool ParseScaleMode(const char* text, ScaleMode* mode, std::string* error) {
  SettingValue value;
  // After a bad value the number is still 0, so *mode becomes the first word's mode. The index is
  // cast straight to ScaleMode, so the order of kScaleSetting's words has to match the enum's
  // values.
  const bool valid = ReadSetting(kScaleSetting, text, &value, error);
  *mode = ScaleMode(int(value.number));
  return valid;
}

bool ParseLcdLook(const char* text, LcdLook* look, std::string* error) {
  SettingValue value;
  const bool valid = ReadSetting(kLcdSetting, text, &value, error);
  *look = LcdLook(int(value.number));
  return valid;
}

bool ParseVolume(const char* text, int* volume, std::string* error) {
  SettingValue value;
  const bool valid = ReadSetting(kVolumeSetting, text, &value, error);
  *volume = int(value.number);
  return valid;
}
