/*
 * Stands in for keyboard, clock and screen without a window, on a time counter that jumps instead
 * of sleeping. ParseScript turns text into events sorted by time, and Configure stores them.
 * WaitUntil moves now_ forward and runs what is due; the key bytes this makes wait in bytes_ until
 * TakeKeyByte hands them over. A player callback, run at each retrace, can send keys through the
 * same queue, which also puts off the idle quit.
 */
#include "host/headless/headless.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>

#include "host/png.h"
#include "host/quit_signals.h"
#include "host/settings.h"
#include "host/wall_clock.h"

namespace {

// A PC keyboard's power-on typematic setting: 0.5 s delay, 10.9 repeats a
// second. The period is kept as an exact fraction so that a long hold does
// not drift: repeat n comes 0.5 s + n * 10/109 s after the key went down.
constexpr uint64_t kRepeatDelay = kMachineHz / 2;
constexpr uint64_t kRepeatPeriodTimes109 = kMachineHz * 10;
// Well below the 0.5 s repeat delay, so a press gives one make code and one break code, with no
// repeats.
constexpr uint64_t kPressLength = MachineTimeOf(0.05);

constexpr uint8_t kExtendedPrefix = 0xE0;
constexpr uint8_t kBreakBit = 0x80;

// The negated comparison also turns away a NaN, for which `seconds >= 1e9` would be false.
bool ParseSeconds(const std::string& word, uint64_t* time) {
  double seconds;
  if (!ReadSeconds(word, &seconds) || !(seconds < 1e9)) return false;
  *time = MachineTimeOf(seconds);
  return true;
}

// The carriage return counts as a blank, so scripts with CRLF line ends parse too. At the last
// word `end` is npos: substr stops at the line's end, and the next search finds nothing.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t\r\v\f", at);
    if (at == std::string::npos) break;
    const size_t end = line.find_first_of(" \t\r\v\f", at);
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

}  // namespace

// Stops at the first bad line with a "name:line: " message; *events then holds the events before
// it, still unsorted. "0.5 press E" becomes a down at 0.5 s and an up at 0.55 s.
bool ParseScript(const std::string& text, const std::string& name, std::vector<ScriptEvent>* events,
                 std::string* error) {
  events->clear();
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::vector<std::string> words = Words(line.substr(0, line.find('#')));
    if (words.empty()) continue;
    const std::string where = name + ":" + std::to_string(number) + ": ";
    auto fail = [&](const std::string& what) {
      *error = where + what;
      return false;
    };

    ScriptEvent event{};
    if (!ParseSeconds(words[0], &event.time)) {
      return fail("'" + words[0] + "' is not a time in seconds");
    }
    if (words.size() < 2) return fail("an action must follow the time");
    const std::string& action = words[1];
    const bool keyed = action == "down" || action == "up" || action == "press";
    const size_t wanted = keyed || action == "shot" ? 3 : 2;
    if (keyed) {
      if (words.size() < 3) return fail(action + " needs a key");
      const std::optional<Key> key = KeyFromName(words[2]);
      if (!key) return fail("unknown key '" + words[2] + "'");
      event.key = *key;
      event.action = action == "up" ? ScriptEvent::kUp : ScriptEvent::kDown;
    } else if (action == "shot") {
      if (words.size() < 3) return fail("shot needs a file name");
      event.action = ScriptEvent::kShot;
      event.path = words[2];
    } else if (action == "quit") {
      event.action = ScriptEvent::kQuit;
    } else {
      return fail("unknown action '" + action + "'");
    }
    if (words.size() > wanted) return fail("unexpected '" + words[wanted] + "' after " + action);

    events->push_back(event);
    if (action == "press") {
      event.time += kPressLength;
      event.action = ScriptEvent::kUp;
      events->push_back(event);
    }
  }
  // The up of a press may belong after events of later lines, hence the sort. It must be stable,
  // so that events of the same moment keep the script's order.
  std::stable_sort(events->begin(), events->end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
  return true;
}

// Closes a trace still open, but has nowhere to report a failure; a caller who wants to know calls
// FinishTrace first.
HeadlessHost::~HeadlessHost() {
  std::string ignored;
  FinishTrace(&ignored);
}

bool HeadlessHost::Configure(const HeadlessOptions& options, std::string* error) {
  if (!ParseScript(options.script, options.script_name, &script_, error)) return false;
  next_event_ = 0;
  // Idle time counts from the script's last event, so long gaps within a script do not end the
  // run: last event at 12 s and a limit of 5 s quit at 17 s.
  last_activity_ = script_.empty() ? 0 : script_.back().time;
  if (!(options.idle_limit >= 0 && options.idle_limit < 1e9)) {
    *error = "the idle limit must be a number of seconds from 0 up";
    return false;
  }
  idle_limit_ = MachineTimeOf(options.idle_limit);
  seed_ = options.seed;
  player_ = options.player;
  lcd_ = options.lcd;
  trace_lines_ = options.trace;
  if (!options.trace_path.empty()) {
    trace_file_ = std::fopen(options.trace_path.c_str(), "wb");
    if (!trace_file_) {
      *error = "cannot write " + options.trace_path + ": " + std::strerror(errno);
      return false;
    }
    trace_path_ = options.trace_path;
  }
  return true;
}

uint64_t HeadlessHost::NextRepeat() const {
  if (!repeating_) return kNever;
  // Multiplying before dividing keeps the rounding from adding up: the first repeat comes after
  // 0.5 s, and the one after 109 repeats at 10.5 s.
  return repeat_from_ + kRepeatDelay + repeats_done_ * kRepeatPeriodTimes109 / 109;
}

uint64_t HeadlessHost::IdleQuitTime() const {
  // Tested by subtraction, since the sum itself could wrap round to an early time and quit at
  // once.
  return last_activity_ > kNever - idle_limit_ ? kNever : last_activity_ + idle_limit_;
}

// May return before the deadline, at the next script event, key repeat or idle quit, so the caller
// must go by the time returned. A target already past leaves now_ where it is.
uint64_t HeadlessHost::WaitUntil(uint64_t deadline) {
  uint64_t target = std::min(deadline, NextRepeat());
  if (next_event_ < script_.size()) target = std::min(target, script_[next_event_].time);
  if (!quit_) target = std::min(target, IdleQuitTime());
  now_ = std::max(now_, target);

  // Everything due by now, in time order; a script event goes before a
  // repeat of the same moment, so that an up there stops the repeat.
  while (true) {
    const uint64_t event_time = next_event_ < script_.size() ? script_[next_event_].time : kNever;
    const uint64_t repeat_time = NextRepeat();
    if (event_time <= now_ && event_time <= repeat_time) {
      // Act gets a reference into script_, so nothing it calls may insert or erase events.
      Act(script_[next_event_++]);
    } else if (repeat_time <= now_) {
      SendCode(repeat_time, *repeating_, false);
      ++repeats_done_;
    } else {
      break;
    }
  }
  return now_;
}

bool HeadlessHost::TakeKeyByte(uint64_t now, uint8_t& byte) {
  if (bytes_.empty() || bytes_.front().time > now) return false;
  byte = bytes_.front().byte;
  bytes_.pop_front();
  return true;
}

// The idle quit is not latched: a key sent by the player moves last_activity_ on and withdraws it.
bool HeadlessHost::QuitRequested() {
  return quit_ || QuitSignalled() || now_ >= IdleQuitTime();
}

TimeOfDay HeadlessHost::Clock() {
  // The seed is the time of day at program start; the clock runs on with
  // machine time.
  return seed_ ? SeededTimeOfDay(*seed_, now_) : WallClock();
}

void HeadlessHost::Retrace(uint64_t time, const uint8_t* vram, const uint8_t* dac) {
  // Keeps the pointers, not a copy, so a later Shot shows the memory as it is then; both buffers
  // must stay in place as long as shots are taken.
  if (!vram_) {
    vram_ = vram;
    dac_ = dac;
  }
  if (player_) player_(Screen{time, vram, dac}, *this);
}

void HeadlessHost::Trace(uint64_t time, const char* line) {
  char text[160];
  // A line longer than 159 characters is cut.
  std::snprintf(text, sizeof text, "%.6f %s", double(time) / double(kMachineHz), line);
  if (trace_lines_) trace_lines_->push_back(text);
  if (trace_file_) {
    std::fputs(text, trace_file_);
    std::fputc('\n', trace_file_);
  }
}

bool HeadlessHost::FinishTrace(std::string* error) {
  if (!trace_file_) return true;
  // Asked before fclose, after which the stream is gone. The close can fail by itself, as it
  // writes out what is still buffered.
  const bool failed = std::ferror(trace_file_) != 0;
  const bool closed = std::fclose(trace_file_) == 0;
  trace_file_ = nullptr;
  if (failed || !closed) {
    *error = "cannot write " + trace_path_ + ": " + std::strerror(errno ? errno : EIO);
    return false;
  }
  return true;
}

// A release is the make code with the top bit set: an extended key with make code 0x4B sends E0 4B
// going down and E0 CB coming up.
void HeadlessHost::SendCode(uint64_t time, Key key, bool release) {
  if (key.extended) bytes_.push_back({time, kExtendedPrefix});
  bytes_.push_back({time, uint8_t(key.make | (release ? kBreakBit : 0))});
}

void HeadlessHost::Down(uint64_t time, Key key) {
  SendCode(time, key, false);
  // The key pressed last takes over the repeat, as on a PC keyboard.
  repeating_ = key;
  repeat_from_ = time;
  repeats_done_ = 0;
}

void HeadlessHost::Up(uint64_t time, Key key) {
  SendCode(time, key, true);
  // Letting go of another key leaves the repeat running; letting go of this one does not bring
  // back an earlier key still held.
  if (repeating_ == key) repeating_.reset();
}

void HeadlessHost::Act(const ScriptEvent& event) {
  switch (event.action) {
    case ScriptEvent::kDown:
      Down(event.time, event.key);
      break;
    case ScriptEvent::kUp:
      Up(event.time, event.key);
      break;
    case ScriptEvent::kShot: {
      std::string error;
      // A failed shot is reported and the run goes on.
      if (!Shot(event.path, &error)) std::fprintf(stderr, "falldowns: %s\n", error.c_str());
      break;
    }
    case ScriptEvent::kQuit:
      quit_ = true;
      break;
  }
}

void HeadlessHost::KeyDown(Key key) {
  Down(now_, key);
  // The maximum matters while the script's last event is still ahead: a key now must not bring the
  // idle quit forward.
  last_activity_ = std::max(last_activity_, now_);
}

void HeadlessHost::KeyUp(Key key) {
  Up(now_, key);
  last_activity_ = std::max(last_activity_, now_);
}

void HeadlessHost::Press(Key key) {
  Down(now_, key);
  // Events done are dropped once they are as many as those to come, so a
  // player pressing keys for hours keeps only what is still ahead.
  if (next_event_ > 0 && next_event_ >= script_.size() - next_event_) {
    script_.erase(script_.begin(), script_.begin() + ptrdiff_t(next_event_));
    next_event_ = 0;
  }
  // The release joins the script's events, after those of its own moment.
  ScriptEvent release{now_ + kPressLength, ScriptEvent::kUp, key, {}};
  // Searches from next_event_, as the release belongs among the events still to come, whose time
  // order WaitUntil relies on.
  const auto at =
      std::upper_bound(script_.begin() + next_event_, script_.end(), release.time,
                       [](uint64_t time, const ScriptEvent& event) { return time < event.time; });
  script_.insert(at, release);
  last_activity_ = std::max(last_activity_, release.time);
}

// Queues raw bytes as they are: prefixes and break bits are the caller's, and the repeat state is
// not touched.
void HeadlessHost::SendBytes(std::initializer_list<uint8_t> bytes) {
  for (const uint8_t byte : bytes) bytes_.push_back({now_, byte});
  last_activity_ = std::max(last_activity_, now_);
}

bool HeadlessHost::Shot(const std::string& path, std::string* error) {
  std::vector<uint8_t> rgb;
  if (vram_) {
    uint8_t shown[256 * 3];
    // The LCD look goes into a copy, so the machine's own DAC entries stay as the game set them.
    ShowLcdLook(lcd_, dac_, shown);
    rgb = FrameToRgb(vram_, shown);
  } else {
    rgb.assign(320 * 200 * 3, 0);  // nothing shown yet
  }
  return WritePng(path, rgb.data(), 320, 200, error);
}
