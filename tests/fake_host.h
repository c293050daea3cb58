// A bare host for the pc and machine tests: virtual time that jumps to
// each deadline, keys queued at given times, everything else recorded.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "pc/host.h"

class FakeHost : public Host {
 public:
  uint64_t now = 0;
  std::deque<std::pair<uint64_t, uint8_t>> keys;  // (time, byte), in time order
  std::vector<std::string> trace;
  std::vector<std::pair<uint64_t, uint32_t>> speaker;
  std::vector<uint64_t> retraces;   // each frame's time
  std::vector<uint64_t> deadlines;  // each wait's
  bool quit = false;

  uint64_t Now() override { return now; }
  uint64_t WaitUntil(uint64_t deadline) override {
    deadlines.push_back(deadline);
    uint64_t until = deadline;
    if (!keys.empty() && keys.front().first > now && keys.front().first < until)
      until = keys.front().first;
    if (until > now) now = until;
    return now;
  }
  bool TakeKeyByte(uint64_t at, uint8_t& byte) override {
    if (keys.empty() || keys.front().first > at) return false;
    byte = keys.front().second;
    keys.pop_front();
    return true;
  }
  bool QuitRequested() override { return quit; }
  TimeOfDay Clock() override { return {12, 0, 0, 0}; }
  void Retrace(uint64_t time, const uint8_t*, const uint8_t*) override { retraces.push_back(time); }
  void ModeSet(uint64_t, uint8_t) override {}
  void Speaker(uint64_t time, uint32_t divisor) override { speaker.emplace_back(time, divisor); }
  bool Tracing() override { return true; }
  void Trace(uint64_t, const char* line) override { trace.emplace_back(line); }
};
