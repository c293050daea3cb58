#include "host/replay_host.h"

#include <algorithm>

uint64_t RelayHost::Now() {
  if (!started_) {
    started_ = true;
    base_ = inner_.Now();
    return 0;
  }
  return inner_.Now() - base_;
}

uint64_t RelayHost::WaitUntil(uint64_t deadline) {
  reached_ = inner_.WaitUntil(Inner(deadline)) - base_;
  return reached_;
}

bool RelayHost::TakeKeyByte(uint64_t now, uint8_t& byte) {
  return inner_.TakeKeyByte(Inner(now), byte);
}

void RelayHost::Retrace(uint64_t time, const uint8_t* vram, const uint8_t* dac) {
  inner_.Retrace(Inner(time), vram, dac);
}

void RelayHost::ModeSet(uint64_t time, uint8_t mode) {
  inner_.ModeSet(Inner(time), mode);
}

void RelayHost::Speaker(uint64_t time, uint32_t divisor) {
  inner_.Speaker(Inner(time), divisor);
}

void RelayHost::Trace(uint64_t time, const char* line) {
  inner_.Trace(Inner(time), line);
}

uint64_t RecordingHost::WaitUntil(uint64_t deadline) {
  // A byte or a quit held for the next cycle gets a look of its own then.
  if (!held_.empty()) deadline = std::min(deadline, held_.front().time + 1);
  if (quit_held_) deadline = std::min(deadline, quit_look_ + 1);
  return RelayHost::WaitUntil(deadline);
}

bool RecordingHost::TakeKeyByte(uint64_t now, uint8_t& byte) {
  if (now != look_time_) {
    look_time_ = now;
    look_open_ = true;
  }
  uint8_t arrived;
  while (RelayHost::TakeKeyByte(now, arrived)) held_.push_back({now, arrived});
  if (held_.empty() || (held_.front().time == now && !look_open_)) {
    look_open_ = false;
    return false;
  }
  byte = held_.front().byte;
  held_.pop_front();
  replay_.keys.push_back({now, byte});
  return true;
}

bool RecordingHost::QuitRequested() {
  // The machine asks once each time it waits; a quit that comes at a
  // second wait of one moment is held to the next.
  const uint64_t now = MachineNow();
  if (quit_held_) {
    if (now == quit_look_) return false;
  } else {
    const bool asked_before = quit_look_ == now;
    quit_look_ = now;
    if (!RelayHost::QuitRequested()) return false;
    if (asked_before) {
      quit_held_ = true;
      return false;
    }
  }
  quit_held_ = false;
  if (replay_.quit == kNever) replay_.quit = now;
  return true;
}

TimeOfDay RecordingHost::Clock() {
  // The game reads the time of day at start; later readings run on from
  // it with machine time, as they will in the replay.
  if (!seeded_) {
    const TimeOfDay start = RelayHost::Clock();
    replay_.seed = HundredthsOfDay(start);
    seeded_ = true;
  }
  return SeededTimeOfDay(replay_.seed, MachineNow());
}

uint64_t ReplayingHost::WaitUntil(uint64_t deadline) {
  if (next_ < replay_.keys.size()) deadline = std::min(deadline, replay_.keys[next_].time);
  if (replay_.quit > MachineNow()) deadline = std::min(deadline, replay_.quit);
  return RelayHost::WaitUntil(deadline);
}

bool ReplayingHost::TakeKeyByte(uint64_t now, uint8_t& byte) {
  uint8_t ignored;
  while (RelayHost::TakeKeyByte(now, ignored)) {
  }
  if (next_ == replay_.keys.size() || replay_.keys[next_].time > now) return false;
  byte = replay_.keys[next_++].byte;
  return true;
}

bool ReplayingHost::QuitRequested() {
  if (MachineNow() >= replay_.quit) return true;
  if (!RelayHost::QuitRequested()) return false;
  stopped_ = true;
  return true;
}
