// DOS file services on real files: every failure a DOS error number.
#include "pc/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fake_host.h"
#include "scratch.h"

namespace {

// Each test starts from a reset machine and reset DOS state, and names its files relative to the
// current directory.
class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch.dir().empty());
    PcReset(&host);
    DosReset("");
  }
  Scratch scratch{Scratch::kEmpty, Scratch::kEnter};
  FakeHost host;
};

TEST_F(DosTest, OpenFailuresAreDosErrors) {
  uint16_t handle;
  // A missing file and a missing directory both give file not found; path not found is expected
  // only where a part of the path is a plain file.
  EXPECT_EQ(DosOpen("missing.dat", kDosOpenRead, handle), kDosFileNotFound);
  EXPECT_EQ(DosOpen("no/such.dat", kDosOpenRead, handle), kDosFileNotFound);
  std::ofstream("plain") << "x";
  EXPECT_EQ(DosOpen("plain/x", kDosOpenRead, handle), kDosPathNotFound);
  fs::create_directory("folder");
  EXPECT_EQ(DosOpen("folder", kDosOpenRead, handle), kDosAccessDenied);
  uint16_t done;
  char byte;
  // Every open above failed, so neither handle 3 nor 17 belongs to an open file.
  EXPECT_EQ(DosRead(3, &byte, 1, done), kDosInvalidHandle);
  EXPECT_EQ(DosClose(17), kDosInvalidHandle);
}

TEST_F(DosTest, ReadStopsShortAtTheEndOfTheFile) {
  std::ofstream("five") << "12345";
  uint16_t handle, done;
  ASSERT_EQ(DosOpen("five", kDosOpenRead, handle), kDosOk);
  char buffer[16];
  EXPECT_EQ(DosRead(handle, buffer, 16, done), kDosOk);
  // A short read is success, so the count alone tells the caller that the file ended.
  EXPECT_EQ(done, 5);
  EXPECT_EQ(DosClose(handle), kDosOk);
}

TEST_F(DosTest, HandlesRunOutAfterFifteenFiles) {
  std::ofstream("f") << "x";
  uint16_t handle;
  // None of the handles is closed, so the sixteenth open finds no free one.
  for (int i = 0; i < 15; ++i) ASSERT_EQ(DosOpen("f", kDosOpenRead, handle), kDosOk);
  EXPECT_EQ(DosOpen("f", kDosOpenRead, handle), kDosTooManyOpenFiles);
}

TEST_F(DosTest, AFileOpenedToReplaceGetsItsNewContentsWhole) {
  std::ofstream("score") << "old contents";
  uint16_t handle, done;
  ASSERT_EQ(DosOpenToReplace("score", handle), kDosOk);
  char buffer[16];
  // Reading first moves the file position to 12, which shows that the replacement doesn't start
  // from where the last read stopped.
  ASSERT_EQ(DosRead(handle, buffer, sizeof buffer, done), kDosOk);
  EXPECT_EQ(std::string(buffer, done), "old contents");
  EXPECT_EQ(DosReplace(handle, "57\r\n", 4, done), kDosOk);
  EXPECT_EQ(done, 4);
  EXPECT_EQ(DosClose(handle), kDosOk);
  std::ifstream file("score");
  // The new contents are shorter on purpose: 4 bytes over 12 without a cut would leave "contents"
  // behind them.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "57\r\n");

  // Only a file opened to be replaced can be.
  ASSERT_EQ(DosOpen("score", kDosOpenWrite, handle), kDosOk);
  // Write access alone is not enough: the handle must come from DosOpenToReplace.
  EXPECT_EQ(DosReplace(handle, "1", 1, done), kDosAccessDenied);
  EXPECT_EQ(DosClose(handle), kDosOk);
  fs::create_directory("folder");
  EXPECT_EQ(DosOpenToReplace("folder", handle), kDosAccessDenied);
  EXPECT_EQ(DosOpenToReplace("no/such", handle), kDosFileNotFound);
}

}  // namespace
