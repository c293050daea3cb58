// The best score in high.dat, against real files: what a start reads, what
// an end writes, and that a save that fails leaves the old score in place.
#include "game/highscore.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "fake_host.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// The report of FatalError: the code in three digits and a segment:offset.
bool IsRuntimeError(const std::string& out, int code) {
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, R"(Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)",
                code);
  return std::regex_match(out, std::regex(pattern));
}

// What the folder holds besides fall.pic.
std::vector<std::string> FilesBesidePicture() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("."))
    if (entry.path().filename() != "fall.pic") names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The game's own directory, as current directory of the test.
class HighScoreFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.dir().empty());
    PcReset(&host_);
    DosReset("");
  }
  void TearDown() override {
    if (mounted_) {
      fs::current_path(scratch_.dir());  // out of the disk, so that it can go
      umount((scratch_.dir() / "disk").c_str());
    }
  }

  // Saves `score` where the save must fail with `code`: the report is
  // written, and high.dat is as it was, with nothing left beside it.
  void ExpectSaveFails(int code) {
    const bool was_file = fs::is_regular_file("high.dat");
    const std::string before = was_file ? ReadFile("high.dat") : "";
    const std::vector<std::string> files_before = FilesBesidePicture();
    HighScore = 123;
    testing::internal::CaptureStdout();
    std::optional<int> exit_code;
    try {
      SaveHighScore();
    } catch (const ProgramExit& exit) {
      exit_code = exit.code;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(exit_code) << "the save returned";
    EXPECT_EQ(*exit_code, code);
    EXPECT_TRUE(IsRuntimeError(out, code)) << out;
    EXPECT_EQ(fs::is_regular_file("high.dat"), was_file);
    if (was_file) {
      EXPECT_EQ(ReadFile("high.dat"), before);
    }
    EXPECT_EQ(FilesBesidePicture(), files_before);
  }

  Scratch scratch_{Scratch::kWithPicture, Scratch::kEnter};
  bool mounted_ = false;
  FakeHost host_;
};

TEST_F(HighScoreFile, LoadTakesTheNumberOnTheFirstLine) {
  enum Kind { kFile, kNoFile, kDirectory };
  struct Case {
    std::string content;
    int16_t score;
    Kind kind = kFile;
  };
  const Case cases[] = {
      {"", 0, kNoFile},
      {"", 0, kDirectory},
      {"", 0},
      {"57\r\n", 57},
      {"57", 57},
      {"  57\r\n", 57},
      {"057\r\n", 57},
      {"+57\r\n", 57},
      {"$39\r\n", 57},
      {"57 \r\n", 0},
      {"5 7\r\n", 0},
      {"abc\r\n", 0},
      {"-3\r\n", -3},
      {"57\nmore text\r\n", 0},  // a line feed alone does not end the line
      {"57\x1A", 57},
      {"57\x1A"
       "99 rubbish\r\n",
       57},
      {"57\r\n99\r\n", 57},
      {"\r\n57\r\n", 0},
      {"32767\r\n", 32767},
      {"-32768\r\n", -32768},
      {"40000\r\n", 32767},  // held within the 16 bits of HighScore
      {"-40000\r\n", -32768},
      {"$FFFF\r\n", 32767},
      {"$FFFFFFFF\r\n", -1},
      {"99999999999\r\n", 0},  // not a 32-bit number at all
      // A first line is at most 255 characters long, even past one read.
      {std::string(200, ' ') + "57\r\n", 57},
      {std::string(253, ' ') + "57\r\n", 57},
      {std::string(254, ' ') + "57\r\n", 5},
      {std::string(300, ' ') + "57\r\n", 0},
      {std::string(253, '0') + "123", 12},
  };
  for (const Case& c : cases) {
    fs::remove_all("high.dat");
    if (c.kind == kFile) WriteFile("high.dat", c.content);
    if (c.kind == kDirectory) fs::create_directory("high.dat");
    HighScore = 999;
    LoadHighScore();
    EXPECT_EQ(HighScore, c.score) << testing::PrintToString(c.content) << " kind " << c.kind;
  }
}

TEST_F(HighScoreFile, IntToTextGivesPlainDecimals) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(57), "57");
  EXPECT_EQ(IntToText(-3), "-3");
  EXPECT_EQ(IntToText(32767), "32767");
  EXPECT_EQ(IntToText(INT32_MAX), "2147483647");
  EXPECT_EQ(IntToText(INT32_MIN), "-2147483648");
}

TEST_F(HighScoreFile, SaveWritesTheBetterOfTheFilesScoreAndTheRunsAlone) {
  // What high.dat holds at the end is read by the rules of the start: a
  // better score there, saved by another copy of the game meanwhile, stays.
  struct Case {
    std::optional<std::string> before;
    int16_t score;
    std::string after;
  };
  const Case cases[] = {
      {std::nullopt, 123, "123\r\n"},
      {std::nullopt, 0, "0\r\n"},
      {"", 123, "123\r\n"},
      {"57\r\n", 123, "123\r\n"},
      {"123\r\n", 123, "123\r\n"},
      {std::string(5000, 'x') + "\r\n99\r\n", 123, "123\r\n"},
      {"-3\r\n", -3, "-3\r\n"},
      {"1", 32767, "32767\r\n"},
      {"500\r\n", 123, "500\r\n"},
      {"  $1F4\x1A rubbish", 123, "500\r\n"},
      {"500 \r\n", 123, "123\r\n"},  // no number: 0
      {"40000\r\n", 123, "32767\r\n"},
      {"9", 0, "9\r\n"},
      {"1", -32768, "1\r\n"},
      {"", -3, "0\r\n"},  // an empty file counts as 0, as at the start
  };
  for (const Case& c : cases) {
    fs::remove("high.dat");
    if (c.before) WriteFile("high.dat", *c.before);
    HighScore = c.score;
    SaveHighScore();
    EXPECT_EQ(ReadFile("high.dat"), c.after) << testing::PrintToString(c.before) << " " << c.score;
    EXPECT_EQ(FilesBesidePicture(), std::vector<std::string>{"high.dat"});
  }
}

TEST_F(HighScoreFile, SaveTouchesNothingButHighDat) {
  // high.tmp, the new file of old saves, may be anything of the player's:
  // a file, a link to another file, a folder. It is left alone.
  enum Kind { kFile, kLink, kFolder };
  for (const Kind kind : {kFile, kLink, kFolder}) {
    SCOPED_TRACE(kind);
    fs::remove_all("high.tmp");
    WriteFile("other.dat", "other\r\n");
    if (kind == kFile) WriteFile("high.tmp", "rubbish");
    if (kind == kLink) fs::create_symlink("other.dat", "high.tmp");
    if (kind == kFolder) fs::create_directory("high.tmp");
    WriteFile("high.dat", "57\r\n");
    HighScore = 123;
    SaveHighScore();
    EXPECT_EQ(ReadFile("high.dat"), "123\r\n");
    EXPECT_EQ(ReadFile("other.dat"), "other\r\n");
    EXPECT_EQ(fs::symlink_status("high.tmp").type(), kind == kFile   ? fs::file_type::regular
                                                     : kind == kLink ? fs::file_type::symlink
                                                                     : fs::file_type::directory);
    if (kind == kFile) {
      EXPECT_EQ(ReadFile("high.tmp"), "rubbish");
    }
    EXPECT_EQ(FilesBesidePicture(),
              (std::vector<std::string>{"high.dat", "high.tmp", "other.dat"}));
  }
}

TEST_F(HighScoreFile, SaveRefusesADirectoryNamedHighDat) {
  fs::create_directory("high.dat");
  ExpectSaveFails(5);
  EXPECT_TRUE(fs::is_directory("high.dat"));
}

TEST_F(HighScoreFile, SaveRefusesAWriteProtectedHighDat) {
  WriteFile("high.dat", "57\r\n");
  fs::permissions("high.dat",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The directory itself may be written: only the file's own protection
  // stands between the save and a new high.dat.
  fs::permissions(".", fs::perms::all);
  if (geteuid() != 0) {
    ExpectSaveFails(5);
    return;
  }
  // Root writes any file; protection binds once the test acts as nobody.
  if (setegid(kNobody) != 0 || seteuid(kNobody) != 0) {
    const int error = errno;
    (void)!seteuid(0), (void)!setegid(0);
    GTEST_SKIP() << "cannot act as an unprivileged user: " << std::strerror(error);
  }
  ExpectSaveFails(5);
  ASSERT_EQ(seteuid(0), 0);
  ASSERT_EQ(setegid(0), 0);
}

TEST_F(HighScoreFile, SaveOnAFullDiskKeepsTheOldScore) {
  // A disk of its own, seen by this test alone, filled to the last byte.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(errno);
  fs::create_directory("disk");
  if (mount("tmpfs", "disk", "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs: " << std::strerror(errno);
  mounted_ = true;
  fs::current_path("disk");
  WriteFile("high.dat", "57\r\n");
  {
    std::ofstream filler("filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) filler.flush();
  }
  ExpectSaveFails(101);
}

}  // namespace
