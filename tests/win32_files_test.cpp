// Our DOS's files in their Win32 form, on the files of a Windows system
// (under wine64 in ./run-tests): DOS error numbers, binary files, and
// high.dat replaced whole while other programs read it or wait for it.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "fake_host.h"
#include "pc/dos.h"
#include "pc/whole_file.h"
#include "scratch.h"

namespace {

class Win32Files : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch.dir().empty());
    PcReset(&host);
    DosReset("");
  }
  Scratch scratch{Scratch::kEmpty, Scratch::kEnter};
  FakeHost host;
};

// The file's index on its volume, which a replace must change so that a
// program waiting for the old file looks again.
uint64_t IndexOf(const char* name) {
  const HANDLE file = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION info = {};
  if (file != INVALID_HANDLE_VALUE) {
    GetFileInformationByHandle(file, &info);
    CloseHandle(file);
  }
  return uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
}

TEST_F(Win32Files, FailuresAreTheDosErrorsOfTheirKind) {
  WriteFile("plain", "x");
  fs::create_directory("folder");
  struct Case {
    const char* what;
    const char* name;
    uint8_t mode;  // 255: opened to be replaced
    uint16_t error;
  } cases[] = {
      {"a missing file", "missing.dat", kDosOpenRead, kDosFileNotFound},
      {"a missing folder", "no\\such.dat", kDosOpenRead, kDosPathNotFound},
      {"a file taken for a folder", "plain\\x", kDosOpenRead, kDosPathNotFound},
      {"a folder", "folder", kDosOpenRead, kDosAccessDenied},
      {"a folder to replace", "folder", 255, kDosAccessDenied},
      {"a device", "NUL", kDosOpenRead, kDosAccessDenied},
      {"a device to replace", "NUL", 255, kDosAccessDenied},
      {"the console, without one", "CONOUT$", kDosOpenWrite, kDosAccessDenied},
  };
  uint16_t handle = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.mode == 255 ? DosOpenToReplace(c.name, handle) : DosOpen(c.name, c.mode, handle),
              c.error);
  }
  uint16_t done;
  char byte;
  EXPECT_EQ(DosRead(3, &byte, 1, done), kDosInvalidHandle);
  for (int i = 0; i < 15; ++i) ASSERT_EQ(DosOpen("plain", kDosOpenRead, handle), kDosOk);
  EXPECT_EQ(DosOpen("plain", kDosOpenRead, handle), kDosTooManyOpenFiles);
}

TEST_F(Win32Files, FilesAreBinaryBothWays) {
  WriteFile("lines",
            "1\n2\r\n\x1A"
            "3");
  uint16_t handle, done;
  char buffer[16];
  ASSERT_EQ(DosOpen("lines", kDosOpenReadWrite, handle), kDosOk);
  ASSERT_EQ(DosRead(handle, buffer, sizeof buffer, done), kDosOk);
  EXPECT_EQ(std::string(buffer, done),
            "1\n2\r\n\x1A"
            "3");
  ASSERT_EQ(DosWrite(handle, "\n", 1, done), kDosOk);
  EXPECT_EQ(DosClose(handle), kDosOk);
  EXPECT_EQ(ReadFile("lines"),
            "1\n2\r\n\x1A"
            "3\n");
}

TEST_F(Win32Files, AReplaceIsANewFileWithTheOldOnesAttributesAndNothingLeftBeside) {
  WriteFile("high.dat", "12\r\n");
  SetFileAttributesA("high.dat", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  const uint64_t before = IndexOf("high.dat");
  uint16_t handle, done;
  ASSERT_EQ(DosOpenToReplace("high.dat", handle), kDosOk);
  // Another program reads the old score while the game holds the file.
  EXPECT_EQ(ReadFile("high.dat"), "12\r\n");
  ASSERT_EQ(DosReplace(handle, "57\n", 3, done), kDosOk);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(ReadFile("high.dat"), "57\n");
  const uint64_t first = IndexOf("high.dat");
  EXPECT_NE(first, before);
  // Replaced twice in one hold, as a save after a save.
  ASSERT_EQ(DosReplace(handle, "58\n", 3, done), kDosOk);
  EXPECT_EQ(DosClose(handle), kDosOk);
  EXPECT_EQ(ReadFile("high.dat"), "58\n");
  EXPECT_NE(IndexOf("high.dat"), first);
  EXPECT_EQ(GetFileAttributesA("high.dat"), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  int files = 0;
  for (const auto& entry : fs::directory_iterator(".")) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(Win32Files, AFileWithTwoNamesIsRewrittenInPlaceUnderBoth) {
  WriteFile("high.dat", "old contents");
  ASSERT_TRUE(CreateHardLinkA("other.dat", "high.dat", nullptr));
  uint16_t handle, done;
  ASSERT_EQ(DosOpenToReplace("high.dat", handle), kDosOk);
  ASSERT_EQ(DosReplace(handle, "57\r\n", 4, done), kDosOk);
  EXPECT_EQ(DosClose(handle), kDosOk);
  EXPECT_EQ(ReadFile("high.dat"), "57\r\n");
  EXPECT_EQ(ReadFile("other.dat"), "57\r\n");
}

// Two games saving at once: the second waits for the first to let go and
// then finds the first one's score, in the file the name now leads to.
TEST_F(Win32Files, ASecondHolderWaitsAndFindsTheFirstOnesContents) {
  WriteFile("high.dat", "10\r\n");
  WholeFile first, second;
  ASSERT_EQ(first.Open("high.dat"), kDosOk);
  std::atomic<bool> opened = false;
  std::string found;
  std::thread other([&] {
    EXPECT_EQ(second.Open("high.dat"), kDosOk);
    opened = true;
    char buffer[16];
    uint16_t done = 0;
    EXPECT_EQ(second.Read(buffer, sizeof buffer, done), kDosOk);
    found.assign(buffer, done);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(opened);
  uint32_t done;
  ASSERT_EQ(first.Replace("20\r\n", 4, done), kDosOk);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(opened);
  EXPECT_EQ(first.Close(), kDosOk);
  other.join();
  EXPECT_EQ(found, "20\r\n");
  EXPECT_EQ(second.Close(), kDosOk);
}

// A program that holds high.dat longer than a save takes is no copy of
// this game saving: the second opens it without the hold, after the wait.
TEST_F(Win32Files, AHolderThatNeverLetsGoIsWaitedForAWhileOnly) {
  WriteFile("high.dat", "10\r\n");
  WholeFile first, second;
  ASSERT_EQ(first.Open("high.dat"), kDosOk);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(second.Open("high.dat"), kDosOk);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(WholeFile::kHoldWaitMs));
  EXPECT_EQ(second.Close(), kDosOk);
  EXPECT_EQ(first.Close(), kDosOk);
}

TEST_F(Win32Files, TheSameBytesAgainLeaveTheFileAsItIs) {
  WriteFile("high.dat", "57\r\n");
  const uint64_t before = IndexOf("high.dat");
  uint16_t handle, done;
  ASSERT_EQ(DosOpenToReplace("high.dat", handle), kDosOk);
  ASSERT_EQ(DosReplace(handle, "57\r\n", 4, done), kDosOk);
  EXPECT_EQ(done, 4);
  EXPECT_EQ(DosClose(handle), kDosOk);
  EXPECT_EQ(IndexOf("high.dat"), before);
  EXPECT_EQ(ReadFile("high.dat"), "57\r\n");
}

}  // namespace
