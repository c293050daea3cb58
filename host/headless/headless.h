// The test harness host: a virtual clock that jumps from event to event, a
// script of timed key events, a trace of machine events, screenshots. The
// same run gives the same result every time.
//
// Script, one event a line, `SECONDS ACTION [ARG]`, machine seconds from
// program start; `#` starts a comment, blank lines are allowed:
//   down KEY     the key goes down; after 0.5 s the keyboard repeats its make
//                code 10.9 times a second until the key goes up
//   up KEY       the key is released
//   press KEY    down, and up 0.05 s later
//   shot FILE    writes what the screen shows to FILE as PNG, in the LCD
//                look chosen
//   quit         as closing the window
// KEY is a name (Esc Enter Space Tab Backspace Left Right Up Down F1..F12,
// letters and digits; letters in either case) or a set-1 make code such as
// 0x1E. Letters name key positions of a US keyboard: Q is 0x10, and the
// game's quit key, 0x1E, is A. Left, Right, Up and Down are the grey arrow
// keys: 0xE0 comes before each of their make, repeat and break codes.
// Events out of time order are sorted by time, keeping the order of lines
// that share a time.
//
// As on a PC keyboard, only the key pressed last repeats: pressing another
// key stops the repeat of one still held, and it does not resume.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host.h"
#include "host/key_names.h"
#include "host/lcd_look.h"

// Machine seconds to machine time, rounded to the nearest cycle.
constexpr uint64_t MachineTimeOf(double seconds) {
  return uint64_t(seconds * double(kMachineHz) + 0.5);
}

struct ScriptEvent {
  enum Action { kDown, kUp, kShot, kQuit };
  uint64_t time;
  Action action;
  Key key = 0;
  std::string path;  // kShot
};

// `text` is the script, `name` the file name its error messages give. On a
// malformed line returns false with "NAME:LINE: what is wrong" in *error.
// A press becomes its down and up. The events come out in time order.
bool ParseScript(const std::string& text, const std::string& name, std::vector<ScriptEvent>* events,
                 std::string* error);

// What the monitor shows at a retrace.
struct Screen {
  uint64_t time;
  const uint8_t* vram;  // 64000 palette indices, 320 a row
  const uint8_t* dac;   // 256 entries of 6-bit red, green, blue
  uint8_t Pixel(int x, int y) const { return vram[y * 320 + x]; }
  const uint8_t* Colour(uint8_t index) const { return dac + index * 3; }
};

class HeadlessHost;
using HeadlessPlayer = std::function<void(const Screen&, HeadlessHost&)>;

struct HeadlessOptions {
  std::vector<std::string> args;              // the command line, for RunHeadless
  std::string script;                         // the script text itself
  std::string script_name = "script";         // for its error messages
  std::vector<std::string>* trace = nullptr;  // trace lines, kept in memory
  std::string trace_path;                     // and/or written to this file
  std::optional<uint32_t> seed;               // time of day in hundredths, mod a day
  double idle_limit = 600;                    // machine seconds after the last key event
  HeadlessPlayer player;                      // called at every retrace
  LcdLook lcd = LcdLook::kPlain;              // the look of shots
};

class HeadlessHost : public Host {
 public:
  HeadlessHost() = default;
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // Takes everything but `args` from `options`. False, with the reason in
  // *error, on a malformed script, a trace file that cannot be created or
  // a negative idle limit.
  bool Configure(const HeadlessOptions& options, std::string* error);

  uint64_t Now() override { return now_; }
  uint64_t WaitUntil(uint64_t deadline) override;
  bool TakeKeyByte(uint64_t now, uint8_t& byte) override;
  bool QuitRequested() override;
  TimeOfDay Clock() override;
  void Retrace(uint64_t time, const uint8_t* vram, const uint8_t* dac) override;
  void ModeSet(uint64_t, uint8_t) override {}
  void Speaker(uint64_t, uint32_t) override {}
  bool Tracing() override { return trace_lines_ || trace_file_; }
  void Trace(uint64_t time, const char* line) override;

  // For a player, acting at Now(). Key events count as activity for the
  // idle limit, as the script's do.
  void KeyDown(Key key);
  void KeyUp(Key key);
  void Press(Key key);  // up 0.05 s later
  // Bytes as the keyboard sends them, for what no Key names, such as the
  // Pause key's 0xE1 sequence.
  void SendBytes(std::initializer_list<uint8_t> bytes);
  bool Shot(const std::string& path, std::string* error);
  void Quit() { quit_ = true; }

  // Writes out the rest of the trace file and closes it; false with the
  // reason when the file could not be written whole. The destructor does
  // it too, silently.
  bool FinishTrace(std::string* error);

 private:
  struct PendingByte {
    uint64_t time;
    uint8_t byte;
  };

  void SendCode(uint64_t time, Key key, bool release);
  void Down(uint64_t time, Key key);
  void Up(uint64_t time, Key key);
  void Act(const ScriptEvent& event);
  uint64_t NextRepeat() const;
  uint64_t IdleQuitTime() const;

  uint64_t now_ = 0;
  std::vector<ScriptEvent> script_;  // in time order; a player's releases join it
  size_t next_event_ = 0;
  std::deque<PendingByte> bytes_;

  std::optional<Key> repeating_;  // the key pressed last, while it is held
  uint64_t repeat_from_ = 0;      // its down
  uint64_t repeats_done_ = 0;

  bool quit_ = false;
  uint64_t idle_limit_ = MachineTimeOf(600);
  uint64_t last_activity_ = 0;

  std::optional<uint32_t> seed_;
  const uint8_t* vram_ = nullptr;
  const uint8_t* dac_ = nullptr;
  HeadlessPlayer player_;
  LcdLook lcd_ = LcdLook::kPlain;

  std::vector<std::string>* trace_lines_ = nullptr;
  FILE* trace_file_ = nullptr;
  std::string trace_path_;
};

// Runs the program on a headless host set up from `options`, in the current
// directory. Returns the program's exit code; when the options are bad the
// program does not start and the result is 64, with the reason in *error
// when given and on standard error otherwise.
int RunHeadless(const HeadlessOptions& options, std::string* error = nullptr);

// RunHeadless with the options the environment gives: FALLDOWNS_INPUT (the
// script's file), FALLDOWNS_TRACE, FALLDOWNS_SEED, FALLDOWNS_IDLE_LIMIT and
// FALLDOWNS_LCD (settings.h). A bad one is told on standard error, and the
// result is 64.
int RunHeadlessFromEnvironment(const std::vector<std::string>& args);
