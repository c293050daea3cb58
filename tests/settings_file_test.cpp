// The window's settings file: its lines in the settings' own words, a line
// it cannot take named by its number while that setting keeps its default,
// the environment before it; the file the first start writes; and what the
// window keeps of its size.
#include "host/settings_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "host/settings.h"
#include "tests/scratch.h"

namespace {

// The value a setting has now, as the window reads it.
std::string Now(const Setting& setting) {
  // The value comes through SettingFromEnvironment, so a variable set in the environment wins over
  // what a settings text gave. A word setting holds the index of its word: "keys = position" gives
  // 1, and words[1] is "position". The cast to int drops any fraction, so this suits word settings
  // and whole numbers only.
  SettingValue value;
  std::string error;
  EXPECT_TRUE(SettingFromEnvironment(setting, &value, &error)) << error;
  if (setting.kind == Setting::kWords) return setting.words[int(value.number)];
  return std::to_string(int(value.number));
}

// Settings read from a text are kept for the whole process, as environment variables are, so each
// test must start and end without them. Only the settings' own variables are unset here; a test
// that sets XDG_CONFIG_HOME, XDG_STATE_HOME or HOME has to see to them itself.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A variable left set in the shell that runs the tests would go before the file's value and
    // fail the checks.
    for (int i = 0; i < kSettingCount; ++i) unsetenv(kSettings[i]->name);
  }
  void TearDown() override { ClearSettingsFromFile(); }
};

TEST_F(SettingsFileTest, ALineSetsOneSettingInItsOwnWords) {
  struct Case {
    const char* text;
    const Setting* setting;
    const char* value;
  };
  // Nothing is cleared between cases, so each read must drop what the one before it set: "# volume
  // = 80" expects the default 30 although an earlier case set the volume to 0.
  const Case cases[] = {
      {"scale = fill", &kScaleSetting, "fill"},
      {"lcd=ghost", &kLcdSetting, "ghost"},
      {"  volume =   0   # no sound\r", &kVolumeSetting, "0"},
      {"keys = position", &kKeysSetting, "position"},
      {"background = run", &kBackgroundSetting, "run"},
      {"# volume = 80", &kVolumeSetting, "30"},
      {"volume = 80\nvolume = 10", &kVolumeSetting, "10"},  // the later line
      {"\n\n\tlcd = ghost\n", &kLcdSetting, "ghost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> complaints;
    ReadSettingsText(c.text, &complaints);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(complaints.empty()) << complaints.front();
    EXPECT_EQ(Now(*c.setting), c.value);
  }
}

TEST_F(SettingsFileTest, ABadLineIsNamedByItsNumberAndTheDefaultKept) {
  struct Case {
    const char* text;
    const char* complaint;
    const Setting* setting;  // keeps its default
  };
  const Case cases[] = {
      {"lcd = bright", "line 1: lcd must be plain or ghost, not 'bright'; it stays plain",
       &kLcdSetting},
      {"# comment\n\nvolume = 300",
       "line 3: volume must be a whole number from 0 to 100, not '300'; it stays 30",
       &kVolumeSetting},
      {"volume = ", "line 1: volume must be a whole number from 0 to 100, not ''; it stays 30",
       &kVolumeSetting},
      {"scale = Fill", "line 1: scale must be sharp, nearest or fill, not 'Fill'; it stays sharp",
       &kScaleSetting},
      {"volume 50", "line 1: 'volume 50' is not 'word = value'", &kVolumeSetting},
      {"colour = red\nkeys = letter",
       "line 1: no setting is called 'colour' (the settings are scale, lcd, volume, keys, "
       "background)",
       &kKeysSetting},
      // The environment's own names are not the file's words.
      {"FALLDOWNS_LCD = ghost",
       "line 1: no setting is called 'FALLDOWNS_LCD' (the settings are scale, lcd, volume, keys, "
       "background)",
       &kLcdSetting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> complaints;
    ReadSettingsText(c.text, &complaints);
    // ASSERT leaves the test here if the list is empty, before complaints[0] is read.
    ASSERT_EQ(complaints.size(), 1u);
    EXPECT_EQ(complaints[0], c.complaint);
    // A word setting's default is its first word, while a number's is its fallback field.
    EXPECT_EQ(Now(*c.setting), c.setting->kind == Setting::kWords
                                   ? std::string(c.setting->words[0])
                                   : std::to_string(int(c.setting->fallback)));
  }
  // The good lines around a bad one still count.
  std::vector<std::string> complaints;
  // The bad line stands in the middle, so that a reader that stopped at it would lose "keys =
  // position".
  ReadSettingsText("lcd = ghost\nvolume = loud\nkeys = position\n", &complaints);
  ASSERT_EQ(complaints.size(), 1u);
  // rfind from position 0 can match only at the very start, so this asks whether the complaint
  // begins with these words.
  EXPECT_EQ(complaints[0].rfind("line 2: volume", 0), 0u) << complaints[0];
  EXPECT_EQ(Now(kLcdSetting), "ghost");
  EXPECT_EQ(Now(kKeysSetting), "position");
}

TEST_F(SettingsFileTest, TheEnvironmentGoesFirst) {
  std::vector<std::string> complaints;
  // Both values differ from the defaults, plain and 30, so the checks below can tell the file's
  // value from a default.
  ReadSettingsText("lcd = ghost\nvolume = 0\n", &complaints);
  setenv("FALLDOWNS_LCD", "plain", 1);
  setenv("FALLDOWNS_VOLUME", "", 1);  // empty is unset: the file's value
  EXPECT_EQ(Now(kLcdSetting), "plain");
  EXPECT_EQ(Now(kVolumeSetting), "0");
  // A bad value in the environment is still the environment's error.
  setenv("FALLDOWNS_LCD", "bright", 1);
  SettingValue value;
  std::string error;
  // This message names the variable and has neither a line number nor the "it stays" ending of a
  // file's complaint. The file's good "lcd = ghost" does not stand in for the bad variable.
  EXPECT_FALSE(SettingFromEnvironment(kLcdSetting, &value, &error));
  EXPECT_EQ(error, "FALLDOWNS_LCD must be plain or ghost, not 'bright'");
  unsetenv("FALLDOWNS_LCD");
  unsetenv("FALLDOWNS_VOLUME");
}

TEST_F(SettingsFileTest, TheFreshFileNamesEverySettingAtItsDefault) {
  const std::string fresh = FreshSettingsText();
  std::vector<std::string> complaints;
  // Read as written, the file has only comments and blank lines for the reader, so it must give no
  // complaint.
  ReadSettingsText(fresh, &complaints);
  EXPECT_TRUE(complaints.empty());
  // Every setting's line, commented out; taken in, each gives the default.
  std::string uncommented;
  for (const char* line : {"# scale = sharp\n", "# lcd = plain\n", "# volume = 30\n",
                           "# keys = letter\n", "# background = stand\n"}) {
    // The newline is part of the search, so "# volume = 30" would not be found in a line that said
    // 300.
    EXPECT_NE(fresh.find(line), std::string::npos) << line;
    // Dropping the first two characters, "# ", turns "# lcd = plain" into the line a player would
    // have after uncommenting it.
    uncommented += std::string(line).substr(2);
  }
  ReadSettingsText(uncommented, &complaints);
  EXPECT_TRUE(complaints.empty());
  EXPECT_EQ(Now(kScaleSetting), "sharp");
  EXPECT_EQ(Now(kVolumeSetting), "30");
}

TEST_F(SettingsFileTest, TheFirstStartWritesTheFileAndLaterOnesReadIt) {
  Scratch scratch(Scratch::kEmpty);
  setenv("XDG_CONFIG_HOME", scratch.dir().c_str(), 1);
  const std::string path = scratch.dir().string() + "/falldowns/falldowns.conf";
  EXPECT_EQ(SettingsFilePath(), path);
  // The test has made no falldowns directory, so this first load has to create it along with the
  // file, and a file just written gives no complaints.
  EXPECT_TRUE(LoadSettingsFile().empty());
  EXPECT_EQ(ReadFile(scratch.dir() / "falldowns/falldowns.conf"), FreshSettingsText());
  WriteFile(scratch.dir() / "falldowns/falldowns.conf", "lcd = ghost\nvolume = loud\n");
  const std::vector<std::string> complaints = LoadSettingsFile();
  ASSERT_EQ(complaints.size(), 1u);
  EXPECT_EQ(complaints[0].rfind(path + " line 2: volume must be", 0), 0u) << complaints[0];
  EXPECT_EQ(Now(kLcdSetting), "ghost");
  // A relative XDG_CONFIG_HOME is passed over for HOME's.
  const std::string home = getenv("HOME") ? getenv("HOME") : "";
  // A relative directory would make the file's place depend on where the program was started, so
  // the path must come from HOME with .config added.
  setenv("XDG_CONFIG_HOME", "relative", 1);
  setenv("HOME", scratch.dir().c_str(), 1);
  EXPECT_EQ(SettingsFilePath(), scratch.dir().string() + "/.config/falldowns/falldowns.conf");
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SettingsFileTest, TheWindowKeepsItsSizeAndFullscreen) {
  Scratch scratch(Scratch::kEmpty);
  setenv("XDG_STATE_HOME", scratch.dir().c_str(), 1);
  // A width of 0 is how ReadWindowState says that it has no size to give; callers must check for
  // it before using the size.
  EXPECT_EQ(ReadWindowState().width, 0);  // nothing kept yet
  std::string error;
  ASSERT_TRUE(WriteWindowState({true, 1000, 750}, &error)) << error;
  WindowState state = ReadWindowState();
  EXPECT_TRUE(state.fullscreen);
  EXPECT_EQ(state.width, 1000);
  EXPECT_EQ(state.height, 750);
  // The second write must replace the first entirely, turning fullscreen off again as well as
  // changing the size.
  ASSERT_TRUE(WriteWindowState({false, 641, 401}, &error)) << error;
  state = ReadWindowState();
  EXPECT_FALSE(state.fullscreen);
  EXPECT_EQ(state.width, 641);
  // A damaged file is no size at all.
  for (const char* damaged : {"", "fullscreen = yes\nsize = 0x0\n", "size = 12x", "garbage"}) {
    // This overwrites the file the writes above made. The texts are an empty file, a well-formed
    // size of zero, a size cut off before its height and a line without a key; each must read as
    // width 0, not as the 641 kept before.
    WriteFile(scratch.dir() / "falldowns/window.conf", damaged);
    EXPECT_EQ(ReadWindowState().width, 0) << damaged;
  }
  unsetenv("XDG_STATE_HOME");
}

}  // namespace
