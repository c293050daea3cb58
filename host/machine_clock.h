// Machine time in the window and the page: the wall clock, less the time in which the
// machine stood still because nobody could see it (the window minimised,
// hidden or in the background) and less the gaps the process could not
// keep up with (stopped and continued, a suspended laptop), which are
// skipped rather than played fast. The game sees an unbroken machine that
// simply was not running.
//
// Read by the game's thread and the audio thread; wall times are
// nanoseconds from the clock's start. The window and the page share it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "pc/host.h"

class MachineClock {
 public:
  // The machine reads the clock at least once a frame while it runs; a
  // longer gap between two readings means the process was not running,
  // and the gap is skipped.
  static constexpr int64_t kLongestGap = 250000000;

  // Machine time at wall time `wall`. Never goes back, whichever thread
  // reads it and in whatever order their wall times were taken, and never
  // moves by more than kLongestGap from one reading to the next.
  uint64_t Now(int64_t wall) {
    std::lock_guard<std::mutex> lock(mutex_);
    Advance(wall);
    return Cycles(machine_);
  }

  // The machine time an input event stamped with wall time `wall` belongs
  // to: the time the machine stood at then, if it ran; never later than
  // the machine time reached so far.
  uint64_t EventTime(int64_t wall) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Cycles(std::clamp<int64_t>(wall - offset_, 0, machine_));
  }

  // The wall time at which the machine, as it runs now, reaches machine
  // time `time`.
  int64_t WallTime(uint64_t time) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t ns = Nanoseconds(time);
    if (pace_ > 1 && ns > machine_) return machine_ + offset_ + (ns - machine_) / pace_;
    return ns + offset_;
  }

  // From wall time `wall` on the machine stands still until GoOn.
  void StandStill(int64_t wall) {
    std::lock_guard<std::mutex> lock(mutex_);
    Advance(wall);
    standing_ = true;
  }

  // The machine runs on from where it stood.
  void GoOn(int64_t wall) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!standing_) return;
    standing_ = false;
    offset_ = std::max(offset_, wall - machine_);
  }

  // From wall time `wall` on the machine runs `pace` times as fast as the
  // wall clock: 1 as it was made to, more while a replay is watched fast.
  void SetPace(int64_t wall, int pace) {
    std::lock_guard<std::mutex> lock(mutex_);
    Advance(wall);
    pace_ = std::max(pace, 1);
  }

  // Without the lock: the machine's thread asks at every wait, and only
  // StandStill and GoOn change it.
  bool Standing() const { return standing_.load(std::memory_order_relaxed); }

  // Wall time not run, stood still or skipped, so far.
  int64_t Lost() {
    std::lock_guard<std::mutex> lock(mutex_);
    return offset_;
  }

 private:
  void Advance(int64_t wall) {
    // Running fast, the machine gains on the wall clock as it goes.
    if (pace_ > 1 && !standing_ && wall > last_wall_) offset_ -= (wall - last_wall_) * (pace_ - 1);
    last_wall_ = std::max(last_wall_, wall);
    if (standing_) return;
    const int64_t machine = wall - offset_;
    if (machine - machine_ > kLongestGap) {
      offset_ += machine - machine_;  // not played: the machine goes on where it was
    } else if (machine > machine_) {
      machine_ = machine;
    }
  }

  static uint64_t Cycles(int64_t ns) {
    const uint64_t n = uint64_t(ns);
    return n / 1000000000 * kMachineHz + n % 1000000000 * kMachineHz / 1000000000;
  }

  // The first nanosecond at which the machine has reached `time`.
  static int64_t Nanoseconds(uint64_t time) {
    return int64_t(time / kMachineHz * 1000000000 +
                   (time % kMachineHz * 1000000000 + kMachineHz - 1) / kMachineHz);
  }

  std::mutex mutex_;
  int64_t machine_ = 0;  // the machine time reached, in nanoseconds
  int64_t offset_ = 0;   // wall time less machine time
  std::atomic<bool> standing_ = false;
  int pace_ = 1;
  int64_t last_wall_ = 0;  // the latest wall time read
};
