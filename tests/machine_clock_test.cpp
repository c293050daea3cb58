// The window's machine time: the wall clock, less what nobody could see and
// what the process could not keep up with.
#include "host/machine_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kMs = 1000000;
constexpr int64_t kSecond = 1000 * kMs;

// The machine time `ns` nanoseconds in, whole cycles reached.
uint64_t Cycles(int64_t ns) {
  return uint64_t(ns) * kMachineHz / kSecond;
}

// Reads the clock once a frame from `from` to `to`, as a running machine
// does; the machine time of the last reading.
uint64_t RunFrames(MachineClock& clock, int64_t from, int64_t to) {
  for (int64_t wall = from; wall < to; wall += 14 * kMs) clock.Now(wall);
  return clock.Now(to);
}

TEST(MachineClock, FollowsTheWallClockWhileTheMachineRuns) {
  MachineClock clock;
  EXPECT_EQ(clock.Now(0), 0u);
  EXPECT_EQ(RunFrames(clock, 0, 10 * kSecond), 10 * kMachineHz);
  // A machine that lags a little behind its readings makes the lag up.
  EXPECT_EQ(clock.Now(10 * kSecond + 200 * kMs), Cycles(10200 * kMs));
  EXPECT_EQ(clock.Lost(), 0);
}

TEST(MachineClock, AStallIsSkippedNotPlayed) {
  MachineClock clock;
  RunFrames(clock, 0, kSecond);
  // Stopped for 20 s: the next reading goes on from where the machine was.
  EXPECT_EQ(clock.Now(21 * kSecond), kMachineHz);
  EXPECT_EQ(clock.Now(21 * kSecond + 10 * kMs), Cycles(1010 * kMs));
  EXPECT_EQ(clock.Lost(), 20 * kSecond);
  // Key events map with the same offset; one from before the stall is due
  // at once, never later than the machine has come.
  EXPECT_EQ(clock.EventTime(21 * kSecond + 5 * kMs), Cycles(1005 * kMs));
  EXPECT_EQ(clock.EventTime(kSecond), 0u);
  EXPECT_EQ(clock.EventTime(22 * kSecond), Cycles(1010 * kMs));
  // A gap just longer than the longest one played is skipped too.
  const int64_t wall = 21 * kSecond + 10 * kMs + MachineClock::kLongestGap + 1;
  EXPECT_EQ(clock.Now(wall), Cycles(1010 * kMs));
}

TEST(MachineClock, StandsStillUntilItGoesOn) {
  MachineClock clock;
  RunFrames(clock, 0, 2 * kSecond);
  clock.StandStill(2 * kSecond);
  EXPECT_TRUE(clock.Standing());
  EXPECT_EQ(clock.Now(5 * kSecond), 2 * kMachineHz);
  EXPECT_EQ(clock.EventTime(4 * kSecond), 2 * kMachineHz);  // a key let go while minimised
  clock.GoOn(12 * kSecond);
  EXPECT_FALSE(clock.Standing());
  // Ten seconds unseen are no stall: the machine goes on smoothly.
  EXPECT_EQ(clock.Now(12 * kSecond + 10 * kMs), Cycles(2010 * kMs));
  EXPECT_EQ(RunFrames(clock, 12 * kSecond, 13 * kSecond), 3 * kMachineHz);
  EXPECT_EQ(clock.Lost(), 10 * kSecond);
  // Sleeps aim at the wall time the machine now reaches a time at.
  EXPECT_EQ(clock.WallTime(4 * kMachineHz), 14 * kSecond);
  // A second GoOn changes nothing.
  clock.GoOn(20 * kSecond);
  EXPECT_EQ(clock.Now(13 * kSecond + kMs), Cycles(3001 * kMs));
}

TEST(MachineClock, ASleepUntilAWallTimeReachesItsMachineTime) {
  for (uint64_t time : {uint64_t(1), uint64_t(11931), uint64_t(1193179), Cycles(3300 * kMs)}) {
    SCOPED_TRACE(time);
    MachineClock clock;
    clock.StandStill(0);
    clock.GoOn(777777777);  // a lost time that is no whole number of cycles
    const int64_t wall = clock.WallTime(time);
    RunFrames(clock, 777777777, wall - 1);
    EXPECT_LT(clock.Now(wall - 1), time);
    EXPECT_GE(clock.Now(wall), time);
  }
}

TEST(MachineClock, NeverGoesBackWhateverOrderTheReadingsCome) {
  MachineClock clock;
  EXPECT_EQ(clock.Now(100 * kMs), Cycles(100 * kMs));
  EXPECT_EQ(clock.Now(50 * kMs), Cycles(100 * kMs));  // a wall time taken before the last reading
  clock.StandStill(200 * kMs);
  clock.GoOn(150 * kMs);
  EXPECT_EQ(clock.Now(160 * kMs), Cycles(200 * kMs));

  // The game's and the audio thread's readings, interleaved: each thread's
  // machine time never goes back, and no gap of a few milliseconds between
  // wall times is taken for a stall.
  std::atomic<int64_t> wall{200 * kMs};
  auto reader = [&](bool* ok) {
    uint64_t last = 0;
    for (int i = 0; i < 100000; ++i) {
      const uint64_t now = clock.Now(wall.fetch_add(10000) + 10000);
      if (now < last) *ok = false;
      last = now;
    }
  };
  bool ok1 = true, ok2 = true;
  std::thread audio(reader, &ok2);
  reader(&ok1);
  audio.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
  EXPECT_EQ(clock.Lost(), 0);
  EXPECT_EQ(clock.Now(wall), Cycles(wall));
}

}  // namespace
