// The program on a computer that gives it less than it asks for: too little
// memory, and standard output that nobody reads or that is not there.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "falldowns_run.h"
#include "memory_use.h"

namespace {

using falldowns_run::Result;
using RunOptions = falldowns_run::Run;

#ifdef FALLDOWNS_ASAN
constexpr bool kSanitized = true;  // the sanitizer's shadow memory needs terabytes
#else
constexpr bool kSanitized = false;
#endif

const std::regex kNoMemoryLine("Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");

Result RunWithMemory(const fs::path& dir, rlim_t bytes) {
  RunOptions run;
  run.address_space = bytes;
  return falldowns_run::RunFalldowns(dir, run);
}

// The loader itself could not map the program: it never started.
bool NotLoaded(const Result& result) {
  return result.code == 126 || result.code == 127;
}

// Every limit from the least the loader can start the program with up to
// one where a whole run fits, in steps finer than the picture buffer: the
// program ends in its designed way at each, never by a signal.
TEST(Memory, EveryShortageOfMemoryEndsTheProgramAsDesigned) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit means nothing under the sanitizer";
  const Scratch scratch;
  ASSERT_FALSE(scratch.dir().empty());

  // The least limit the loader starts the program with.
  rlim_t low = 1 << 20, high = 1 << 30;
  ASSERT_TRUE(NotLoaded(RunWithMemory(scratch.dir(), low)));
  ASSERT_EQ(RunWithMemory(scratch.dir(), high).code, 0);
  while (high - low > 4096) {
    const rlim_t middle = (low + high) / 2 / 4096 * 4096;
    (NotLoaded(RunWithMemory(scratch.dir(), middle)) ? low : high) = middle;
  }

  int runtime_errors = 0, no_start = 0;
  bool whole_run = false;
  for (rlim_t limit = high; limit < high + (16 << 20) && !whole_run; limit += 8192) {
    fs::remove(scratch.dir() / "trace.txt");
    const Result result = RunWithMemory(scratch.dir(), limit);
    SCOPED_TRACE("a limit of " + std::to_string(limit) + " bytes");
    ASSERT_EQ(result.signal, 0) << result.err;
    if (NotLoaded(result)) continue;  // a library mapped lower this time
    if (result.code == 0) {
      whole_run = true;
    } else if (result.trace.empty()) {
      // Too little even for the host: the machine was never touched.
      EXPECT_EQ(result.code, 203);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "falldowns: not enough memory to start\n");
      ++no_start;
    } else {
      // No picture buffer: the machine is restored before the line.
      EXPECT_EQ(result.code, 203);
      EXPECT_TRUE(std::regex_match(result.out, kNoMemoryLine)) << result.out;
      EXPECT_EQ(result.trace.back(), "mode text");
      EXPECT_EQ(TimerDivisors(result).back(), 65535);
      ++runtime_errors;
    }
  }
  EXPECT_TRUE(whole_run);
  EXPECT_GT(runtime_errors, 0) << "no limit left the program without its picture buffer";
  RecordProperty("no_start", no_start);
  RecordProperty("runtime_errors", runtime_errors);
}

// A failure's line goes to standard output. A pipe whose reader has gone,
// or no standard output at all, must not change how the program ends.
TEST(Output, AFailureEndsWithItsOwnCodeWhateverStandardOutputIs) {
  struct Case {
    const char* what;
    RunOptions::Output output;
    const char* picture;  // fall.pic's content; nullptr: no file
    int code;
  };
  const Case cases[] = {
      {"no picture, nobody reads", RunOptions::kUnread, nullptr, 1},
      {"no picture, no output", RunOptions::kClosed, nullptr, 1},
      {"a short picture, nobody reads", RunOptions::kUnread, "short", 100},
      {"a short picture, no output", RunOptions::kClosed, "short", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Scratch scratch(Scratch::kEmpty);
    ASSERT_FALSE(scratch.dir().empty());
    if (c.picture) WriteFile(scratch.dir() / "fall.pic", c.picture);
    RunOptions run;
    run.output = c.output;
    const Result result = falldowns_run::RunFalldowns(scratch.dir(), run);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.code, c.code);
    // The line went nowhere, not into a file the program opened.
    const std::string trace = ReadFile(scratch.dir() / "trace.txt");
    EXPECT_EQ(trace.find("Probleem"), std::string::npos);
    EXPECT_EQ(trace.find("Runtime"), std::string::npos);
    EXPECT_EQ(result.trace.back(), "mode text");
  }
}

// The harness's own complaints go to standard error, which may be gone too.
TEST(Output, ABadSettingEndsWithItsCodeWhenNobodyReads) {
  const Scratch scratch;
  ASSERT_FALSE(scratch.dir().empty());
  RunOptions run;
  run.output = RunOptions::kUnread;
  run.env = {{"FALLDOWNS_HOST", "neither"}};
  const Result result = falldowns_run::RunFalldowns(scratch.dir(), run);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.code, 64);
}

}  // namespace
