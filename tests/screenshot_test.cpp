// Where screenshots go and what they are called.
#include "host/screenshot.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "scratch.h"

namespace {

// Checks PicturesFolder through a table of user-dirs.dirs contents, ScreenshotName by taking each
// name it gives, and ShownPicture by sampling pixels of a small hand-made frame. The first two
// work on real files in a scratch directory. PicturesFolder is handed only the fallback folder;
// the rest reaches it through the environment and the disk, so HOME, XDG_CONFIG_HOME and TZ are
// set before the calls that depend on them. They stay set for the whole process afterwards.
TEST(ScreenshotTest, ThePicturesFolderIsTheOneUserDirsNamesElseTheGamesFolder) {
  Scratch scratch(Scratch::kEmpty);
  const fs::path home = scratch.dir() / "home", config = scratch.dir() / "config";
  fs::create_directories(home / "Pictures");
  fs::create_directories(scratch.dir() / "elsewhere");
  fs::create_directories(config);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const struct {
    const char* what;
    std::optional<std::string> dirs;  // user-dirs.dirs, if any
    std::string folder;
  } cases[] = {
      {"from the home folder", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n",
       (home / "Pictures").string()},
      {"an absolute path, among other folders",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"" +
           (scratch.dir() / "elsewhere").string() + "/\"\n",
       (scratch.dir() / "elsewhere").string()},
      {"a folder that is not there", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "game"},
      {"the home folder itself, as when none is set", "XDG_PICTURES_DIR=\"$HOME/\"\n", "game"},
      {"a relative path", "XDG_PICTURES_DIR=\"Pictures\"\n", "game"},
      {"no user-dirs.dirs", std::nullopt, "game"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The file of the case before must go, or the case without one would still find it.
    fs::remove(config / "user-dirs.dirs");
    if (c.dirs) WriteFile(config / "user-dirs.dirs", *c.dirs);
    EXPECT_EQ(PicturesFolder("game"), c.folder);
  }
}

TEST(ScreenshotTest, AShotIsNamedWithTheDateAndTimeAndNeverTakesAnothersName) {
  Scratch scratch(Scratch::kEmpty);
  // The expected names are in UTC, so the machine's own time zone must not count.
  setenv("TZ", "UTC", 1);
  tzset();
  const std::time_t when = 1798259465;  // 2026-12-26 04:31:05 UTC
  const std::string first = ScreenshotName(scratch.dir(), when);
  EXPECT_EQ(first, (scratch.dir() / "falldowns-2026-12-26-043105.png").string());
  // An empty file is enough to take the name, so the next call has to move on to -2.
  WriteFile(first, "");
  const std::string second = ScreenshotName(scratch.dir(), when);
  EXPECT_EQ(second, (scratch.dir() / "falldowns-2026-12-26-043105-2.png").string());
  WriteFile(second, "");
  EXPECT_EQ(ScreenshotName(scratch.dir(), when),
            (scratch.dir() / "falldowns-2026-12-26-043105-3.png").string());
}

// The picture is what the window draws inside its bars: at 3x each frame
// pixel a 3x3.6 block of its colour.
TEST(ScreenshotTest, TheScaledPictureIsTheShownAreaWithoutItsBars) {
  std::vector<uint8_t> vram(320 * 200, 0);
  for (int x = 0; x < 320; ++x) vram[100 * 320 + x] = 1;
  uint8_t dac[768] = {};
  dac[3] = 63;  // entry 1: red
  int width = 0, height = 0;
  // 720 lines for 200 rows is 3.6 each, so a pixel is 3 wide and the picture 320 * 3 = 960. The
  // other 240 columns of the 1200 are bars.
  const std::vector<uint8_t> rgb =
      ShownPicture(vram.data(), dac, 1200, 720, ScaleMode::kSharp, &width, &height);
  EXPECT_EQ(width, 960);
  EXPECT_EQ(height, 720);
  ASSERT_EQ(rgb.size(), size_t(960 * 720 * 3));
  const int middle = 100 * 720 / 200 + 1;
  EXPECT_EQ(rgb[(size_t(middle) * 960 + 480) * 3], 255);
  EXPECT_EQ(rgb[(size_t(10) * 960 + 480) * 3], 0);
}

}  // namespace
