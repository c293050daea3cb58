// The player's settings: each one's words or range, its default, the
// message a bad value gets, and the page finding them by their address
// names.
#include "host/settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A null text stands for an unset variable and counts the same as an empty one: both give the
// default. Anything else must match a word exactly, in its case and without spaces around it, so "
// fill" is refused here although "scale = fill" works in the file, whose reader strips the spaces
// first.
TEST(SettingsTest, TheScaleNamesAModeOrIsRefused) {
  struct Case {
    const char* text;
    bool valid;
    ScaleMode mode;
  };
  const Case cases[] = {
      {nullptr, true, ScaleMode::kSharp},   {"", true, ScaleMode::kSharp},
      {"sharp", true, ScaleMode::kSharp},   {"nearest", true, ScaleMode::kNearest},
      {"fill", true, ScaleMode::kFill},     {"Nearest", false, ScaleMode::kSharp},
      {"linear", false, ScaleMode::kSharp}, {" fill", false, ScaleMode::kSharp},
  };
  for (const Case& c : cases) {
    ScaleMode mode = ScaleMode::kSharp;
    std::string error;
    EXPECT_EQ(ParseScaleMode(c.text, &mode, &error), c.valid) << c.text;
    // The mode is compared only for accepted texts; the kSharp in the refused rows just fills the
    // field.
    if (c.valid) {
      EXPECT_EQ(mode, c.mode) << c.text;
    } else {
      // Refused rows must have a text, since adding a null pointer to a std::string is undefined.
      EXPECT_NE(error.find(std::string("'") + c.text + "'"), std::string::npos) << error;
      EXPECT_NE(error.find("sharp, nearest or fill"), std::string::npos) << error;
    }
  }
}

TEST(SettingsTest, TheLcdNamesALookOrIsRefused) {
  struct Case {
    const char* text;
    bool valid;
    LcdLook look;
  };
  // The {} in the refused rows is a placeholder that is not compared.
  const Case cases[] = {
      {nullptr, true, LcdLook::kPlain},
      {"", true, LcdLook::kPlain},
      {"plain", true, LcdLook::kPlain},
      {"ghost", true, LcdLook::kGhost},
      {"Ghost", false, {}},
      {"ghost ", false, {}},
      {"on", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "unset");
    // Starting from kGhost, not the default, shows that an unset or empty text really writes
    // kPlain instead of leaving the variable alone.
    LcdLook look = LcdLook::kGhost;
    std::string error;
    EXPECT_EQ(ParseLcdLook(c.text, &look, &error), c.valid);
    if (c.valid) {
      EXPECT_EQ(look, c.look);
    } else {
      EXPECT_EQ(error, std::string("FALLDOWNS_LCD must be plain or ghost, not '") + c.text + "'");
    }
  }
}

TEST(SettingsTest, TheVolumeIsAWholeNumberUpTo100) {
  struct Case {
    const char* text;
    bool valid;
    int volume;
  };
  // 100 is the last value taken and 101 the first refused. Signs, units, hexadecimal and leading
  // spaces are refused, and 1000000000000, too large for a 32-bit int, must be refused too, not
  // wrapped into the range.
  const Case cases[] = {{nullptr, true, kDefaultVolume},
                        {"", true, kDefaultVolume},
                        {"0", true, 0},
                        {"7", true, 7},
                        {"100", true, 100},
                        {"101", false, 0},
                        {"-1", false, 0},
                        {"50%", false, 0},
                        {"0x10", false, 0},
                        {" 5", false, 0},
                        {"1000000000000", false, 0},
                        {"loud", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(unset)");
    // -1 is outside the range, so a parser that accepted a text without storing a volume would
    // fail the comparison.
    int volume = -1;
    std::string error;
    EXPECT_EQ(ParseVolume(c.text, &volume, &error), c.valid);
    if (c.valid) {
      EXPECT_EQ(volume, c.volume);
    } else {
      EXPECT_NE(error.find("FALLDOWNS_VOLUME must be a whole number from 0 to 100"),
                std::string::npos)
          << error;
    }
  }
}

// Every kind of setting through the one reader: what each takes, the
// default when unset or empty, and the one message form for a bad value.
TEST(SettingsTest, EachKindTakesItsOwnValuesAndNamesTheRestInOneForm) {
  // The setting is held by reference, so each row reads the program's own definition and not a
  // copy of it.
  struct Case {
    const Setting& setting;
    const char* text;
    bool valid;
    double number;
    const char* error;
  };
  // For a word setting the number is the word's index, so "headless" is 1. Leading zeros do not
  // mean octal, so "030" is 30, not 24, and a long run of them is no overflow. 4294967295 is the
  // largest 32-bit unsigned value and one more is refused. Refused rows expect the setting's
  // default, such as 600 for the idle limit.
  const Case cases[] = {
      {kHostSetting, nullptr, true, 0, ""},
      {kHostSetting, "headless", true, 1, ""},
      {kHostSetting, "bogus", false, 0, "FALLDOWNS_HOST must be sdl or headless, not 'bogus'"},
      {kKeysSetting, "", true, 0, ""},
      {kKeysSetting, "position", true, 1, ""},
      {kBackgroundSetting, "pause", false, 0,
       "FALLDOWNS_BACKGROUND must be stand or run, not 'pause'"},
      {kVolumeSetting, "030", true, 30, ""},
      {kVolumeSetting, "0000000000007", true, 7, ""},
      {kSeedSetting, "4294967295", true, 4294967295.0, ""},
      {kSeedSetting, "4294967296", false, 0,
       "FALLDOWNS_SEED must be a whole number from 0 to 4294967295, not '4294967296'"},
      {kSeedSetting, "12x", false, 0,
       "FALLDOWNS_SEED must be a whole number from 0 to 4294967295, not '12x'"},
      {kIdleLimitSetting, nullptr, true, 600, ""},
      {kIdleLimitSetting, "2.5", true, 2.5, ""},
      {kIdleLimitSetting, ".5", true, 0.5, ""},
      {kIdleLimitSetting, "1.2.3", false, 600,
       "FALLDOWNS_IDLE_LIMIT must be a number of seconds, not '1.2.3'"},
      {kIdleLimitSetting, "-5", false, 600,
       "FALLDOWNS_IDLE_LIMIT must be a number of seconds, not '-5'"},
      {kIdleLimitSetting, ".", false, 600,
       "FALLDOWNS_IDLE_LIMIT must be a number of seconds, not '.'"},
      {kTraceSetting, "any name at all", true, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting.name) + "=" + (c.text ? c.text : "(unset)"));
    SettingValue value;
    std::string error;
    EXPECT_EQ(ReadSetting(c.setting, c.text, &value, &error), c.valid);
    // Checked for refused texts too: the value must then hold the default. Exact comparison works
    // because whole numbers of this size, 2.5 and 0.5 have exact doubles.
    EXPECT_EQ(value.number, c.number);
    EXPECT_EQ(error, c.error);
    // A value counts as given only when a text was there, was not empty and was accepted: keys set
    // to "" is valid but not given. The null test must come before *c.text.
    EXPECT_EQ(value.given, c.valid && c.text && *c.text);
  }
}

// The page's address names the settings it has, and only those.
TEST(SettingsTest, ThePageFindsItsSettingsByTheirAddressNames) {
  // Pointers are compared, so the lookup must return the program's own setting object. The names
  // are the file's words, in lower case; the seed and the host are settings too, but the page's
  // address does not reach them.
  EXPECT_EQ(SettingByAddress("lcd"), &kLcdSetting);
  EXPECT_EQ(SettingByAddress("scale"), &kScaleSetting);
  EXPECT_EQ(SettingByAddress("keys"), &kKeysSetting);
  EXPECT_EQ(SettingByAddress("volume"), &kVolumeSetting);
  for (const char* none : {"seed", "FALLDOWNS_LCD", "host", "", "Volume"})
    EXPECT_EQ(SettingByAddress(none), nullptr) << none;
}

}  // namespace
