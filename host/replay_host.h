// Hosts that stand between the machine and the host it runs on: one keeps
// a replay of the run, the other plays a replay in the player's place.
// Both count machine time from 0 at power-on, whatever the host beneath
// counts, so a replay plays the same on every host. They stand at the
// machine's inputs: the key bytes as the keyboard controller takes them,
// the time of day, the player's quit.
#pragma once

#include <cstddef>
#include <deque>

#include "host/replay.h"
#include "host/wall_clock.h"
#include "pc/host.h"

// Passes everything on to `inner`, with machine time shifted to start at 0.
class RelayHost : public Host {
 public:
  explicit RelayHost(Host& inner) : inner_(inner) {}

  uint64_t Now() override;
  uint64_t WaitUntil(uint64_t deadline) override;
  bool TakeKeyByte(uint64_t now, uint8_t& byte) override;
  bool QuitRequested() override { return inner_.QuitRequested(); }
  TimeOfDay Clock() override { return inner_.Clock(); }
  void Retrace(uint64_t time, const uint8_t* vram, const uint8_t* dac) override;
  void ModeSet(uint64_t time, uint8_t mode) override;
  void Speaker(uint64_t time, uint32_t divisor) override;
  bool Tracing() override { return inner_.Tracing(); }
  void Trace(uint64_t time, const char* line) override;

  // The machine time the machine has reached: what WaitUntil last gave.
  uint64_t MachineNow() const { return reached_; }

 protected:
  uint64_t Inner(uint64_t time) const { return time == kNever ? kNever : time + base_; }

  Host& inner_;

 private:
  bool started_ = false;
  uint64_t base_ = 0;
  uint64_t reached_ = 0;
};

// Keeps every input of the run in a replay. The machine takes its key
// bytes in looks at a machine time (one after each of its events, and one
// where it stops); a replay hands a byte over at the first look at its
// time. So a byte the host brings in a later look at the same moment is
// held to the next cycle, 0.84 us, as is a quit: then the replay finds
// both where the run had them. Nothing else of play changes.
class RecordingHost final : public RelayHost {
 public:
  explicit RecordingHost(Host& inner) : RelayHost(inner) {}

  uint64_t WaitUntil(uint64_t deadline) override;
  bool TakeKeyByte(uint64_t now, uint8_t& byte) override;
  bool QuitRequested() override;
  TimeOfDay Clock() override;

  // The inputs so far: seed, keys, quit. The run's end, score, turbo value
  // and starting best are the caller's to fill in.
  const Replay& Recorded() const { return replay_; }

 private:
  Replay replay_;
  bool seeded_ = false;
  std::deque<ReplayKey> held_;  // taken from the host, not yet given
  uint64_t look_time_ = kNever;
  bool look_open_ = false;  // the first look at look_time_ goes on
  uint64_t quit_look_ = kNever;
  bool quit_held_ = false;
};

// Plays `replay` instead of the player: the host's own keys never reach the
// machine, and its quit (Esc, the window closed) stops the replay.
class ReplayingHost final : public RelayHost {
 public:
  ReplayingHost(Host& inner, const Replay& replay) : RelayHost(inner), replay_(replay) {}

  uint64_t WaitUntil(uint64_t deadline) override;
  bool TakeKeyByte(uint64_t now, uint8_t& byte) override;
  bool QuitRequested() override;
  TimeOfDay Clock() override { return SeededTimeOfDay(replay_.seed, MachineNow()); }

  // True once the host stopped the replay before its end.
  bool Stopped() const { return stopped_; }

 private:
  const Replay& replay_;
  size_t next_ = 0;
  bool stopped_ = false;
};
