#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <strings.h>

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "host/exit_codes.h"
#include "host/key_link.h"
#include "host/lcd_look.h"
#include "host/machine_clock.h"
#include "host/png.h"
#include "host/priority.h"
#include "host/quit_signals.h"
#include "host/replay.h"
#include "host/replay_run.h"
#include "host/run.h"
#include "host/screenshot.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_display.h"
#include "host/sdl/sdl_display_loss.h"
#include "host/sdl/sdl_gamepad.h"
#include "host/sdl/sdl_identity.h"
#include "host/sdl/sdl_keys.h"
#include "host/sdl/sdl_quiet.h"
#include "host/sdl/sdl_wait.h"
#include "host/settings.h"
#include "host/settings_file.h"
#include "host/wall_clock.h"
#include "pc/vga.h"
#include "pc/vga_watch.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Without a connection to wait on, input is pumped at most once a frame:
// each pump costs a wake-up's worth. So are pads, whose state SDL learns
// only by looking.
constexpr uint64_t kPumpCycles = kMachineHz / 70;
constexpr uint64_t kPumpSlack = kMachineHz / 500;
// SDL learns of a pad plugged in through udev, a little after its device
// node appears: the pads are looked at for this long after.
constexpr uint64_t kPadSettleCycles = kMachineHz * 2;
// Where no frame is shown, the pads and the sound come this far in all the
// same.
constexpr uint64_t kOpenLatestCycles = kMachineHz / 2;
// The machine may run this far ahead of the wall clock rather than sleep.
constexpr uint64_t kRunAheadCycles = kMachineHz / 10000;
// A pump that found the presenter drawing tries again this soon.
constexpr auto kPumpRetry = std::chrono::microseconds(500);
// While the machine stands still the host sleeps in SDL's event wait, and
// looks at the signals this often.
constexpr int kUnseenWaitMs = 200;

// True when `driver` is one of the names in SDL_VIDEODRIVER.
bool DriverAskedFor(const char* driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!asked) return false;
  const size_t length = std::strlen(driver);
  for (const char* name = asked; *name;) {
    const char* end = std::strchr(name, ',');
    const size_t size = end ? size_t(end - name) : std::strlen(name);
    if (size == length && strncasecmp(name, driver, length) == 0) return true;
    if (!end) break;
    name = end + 1;
  }
  return false;
}

class SdlHost final : public Host {
 public:
  ~SdlHost() override {
    // Audio held in an open that never ends is left as it is, SDL with it.
    const bool audio_closed = !audio_ || audio_->Close();
    if (audio_closed) {
      audio_.reset();
    } else {
      (void)audio_.release();
    }
    gamepads_.reset();
    // A lost display is left as it is: taking the window down would wait
    // for a server that has gone.
    display_.reset();
    if (!DisplayLost() && audio_closed) SDL_Quit();
    if (frame_log_) std::fclose(frame_log_);
  }

  bool Open(std::string* error, bool* bad_setting);
  // What the window is now, to be kept for the next start.
  WindowState State() const { return display_->State(); }

  // A replay is watched instead of a game played: the keys stay the
  // window's own (Esc stops, F9 pauses, any other key held runs the
  // machine fast) and never reach the machine.
  void Watch() { watching_ = true; }

  uint64_t Now() override { return clock_.Now(WallNow()); }

  // Machine time follows the wall clock but is never carried past the
  // deadline: a late wake-up must not skip the event the machine woke for,
  // such as a retrace two scan lines long. After a late wake the machine
  // catches up event by event, without sleeping.
  uint64_t WaitUntil(uint64_t deadline) override {
    if (retrace_due_) ShowRetrace();
    waited_for_ = deadline;
    if (first_show_due_) {
      first_show_due_ = false;
      display_->Retrace(VgaMemory, VgaDac, true, true);
    }
    if (pads_due_ || audio_due_) OpenOnceShown();
    if (waits_) return WaitForEvents(deadline);
    uint64_t now = Now();
    while (now < deadline) {
      if (clock_.Standing()) {
        WaitUnseen();
        now = Now();
        continue;
      }
      // A pump due shortly before the deadline waits for it, so that it
      // costs no wake-up of its own; a long wait is cut at the pump, and at
      // the next byte of a key, which comes a millisecond after the last.
      const uint64_t pump_at = last_pump_ + kPumpCycles;
      uint64_t wake = deadline <= pump_at + kPumpSlack ? deadline : pump_at;
      if (!keys_.empty()) {
        if (keys_.front().time <= now) break;
        wake = std::min(wake, keys_.front().time);
      }
      SleepUntil(WallTime(wake));
      now = Now();
      if (now + kPumpSlack >= pump_at) {
        const size_t queued = keys_.size();
        const bool quit = quit_;
        PumpEvents(now);
        if (keys_.size() != queued || quit_ != quit) return std::min(now, deadline);
      }
    }
    if (now + kPumpSlack >= last_pump_ + kPumpCycles) PumpEvents(now);
    return std::min(now, deadline);
  }

  // The machine asks for keys each time its time moves on. A frame whose
  // retrace the machine ran past without a wait (one it did not wake for,
  // or after a late wake) is shown now, as it was at its retrace: a key
  // or a tick taken after it belongs to the next frame, as on a monitor.
  bool TakeKeyByte(uint64_t now, uint8_t& byte) override {
    if (retrace_due_ && now > retrace_time_) ShowRetrace();
    if (keys_.empty() || keys_.front().time > now) return false;
    byte = keys_.front().byte;
    keys_.pop_front();
    return true;
  }

  bool QuitRequested() override { return quit_ || QuitSignalled() || DisplayLost(); }

  TimeOfDay Clock() override { return WallClock(); }

  // The monitor scans out what the frame holds once the retrace is over:
  // what the program writes as the retrace begins (the game answers a key
  // there) belongs to this frame. So the frame is shown when the machine
  // next waits, its work at that instant done.
  void Retrace(uint64_t time, const uint8_t* vram, const uint8_t* dac) override {
    shown_vram_ = vram;
    shown_dac_ = dac;
    retrace_due_ = true;
    retrace_time_ = time;
    // Before the wait that ended past it: the program looked at nothing and
    // drew nothing, and the machine waited for a later event.
    retrace_unseen_ = time < waited_for_;
  }

  void ModeSet(uint64_t /*time*/, uint8_t mode) override {
    // The window stands for the VGA's graphics screen; the text screen is
    // the terminal the program was started from.
    display_->Show(mode == 0x13);
    // A monitor shows the memory from its first frame in the new mode on:
    // the window does not wait for the program's first retrace, up to a
    // frame away, but shows what the program drew by the time it waits.
    if (mode == 0x13) first_show_due_ = true;
  }

  void Speaker(uint64_t time, uint32_t divisor) override {
    if (frame_log_)
      std::fprintf(frame_log_, "speaker %.6f %u\n", double(time) / kMachineHz, divisor);
    if (audio_due_) OpenAudio();
    if (audio_) audio_->Speaker(time, divisor);
  }

 private:
  struct KeyByte {
    uint64_t time;
    uint8_t byte;
  };

  // Wall time since the start, in nanoseconds.
  int64_t WallNow() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - start_)
        .count();
  }

  SteadyClock::time_point WallTime(uint64_t time) {
    return start_ + std::chrono::nanoseconds(clock_.WallTime(time));
  }

  void ShowRetrace() {
    retrace_due_ = false;
    const VgaWrites writes = VgaTakeWrites();
    const bool present = display_->Retrace(shown_vram_, shown_dac_, writes.memory, writes.dac);
    if (frame_log_) {
      std::fprintf(frame_log_, "%s %.6f %.6f %d\n", retrace_unseen_ ? "unseen" : "retrace",
                   double(retrace_time_) / kMachineHz, double(WallNow()) / 1e9, present ? 1 : 0);
    }
  }
  uint64_t WaitForEvents(uint64_t deadline);
  bool PumpEvents(uint64_t now);
  void OpenOnceShown();
  void OpenAudio();
  bool PadsLookedAt(uint64_t now) const {
    return gamepads_->Count() > 0 || now < pads_settle_until_;
  }
  void HandleEvent(const SDL_Event& event, uint64_t now);
  void UpdateSeen();
  void WaitUnseen();
  void Key(const SDL_KeyboardEvent& key, uint64_t now);
  void WatchKey(const SDL_KeyboardEvent& key);
  void Screenshot();
  void QueueKeyBytes(Uint32 timestamp, const uint8_t* bytes, int count, uint64_t now);

  SteadyClock::time_point start_;
  Uint32 start_ticks_ = 0;  // SDL's event clock at start_
  MachineClock clock_;
  bool stand_in_background_ = true;  // FALLDOWNS_BACKGROUND=stand
  bool had_focus_ = false;

  std::unique_ptr<SdlDisplay> display_;
  // The machine's video memory and DAC as the last retrace found them, to
  // repaint from while the machine stands still.
  const uint8_t* shown_vram_ = nullptr;
  const uint8_t* shown_dac_ = nullptr;
  bool retrace_due_ = false;     // a retrace began, its frame not shown yet
  bool first_show_due_ = false;  // the window was shown, its first frame not yet
  bool pads_due_ = true;         // the pads are looked for once the first frame is out
  bool audio_due_ = true;        // and the sound device opened
  int volume_ = 0;
  uint64_t retrace_time_ = 0;
  bool retrace_unseen_ = false;  // not waited for
  uint64_t waited_for_ = 0;      // the deadline of the machine's last wait

  SdlKeyboard keyboard_;
  std::unique_ptr<SdlGamepads> gamepads_;
  std::vector<uint8_t> pad_bytes_;  // what a pad's event becomes
  std::deque<KeyByte> keys_;
  KeyLink link_;
  uint64_t last_pump_ = 0;
  bool quit_ = false;
  SdlEventWait wait_;
  bool waits_ = false;              // on the X connection, rather than sleeping and pumping
  uint64_t pads_settle_until_ = 0;  // a device came or went: pads looked at until then
  uint64_t woke_ = 0;               // while pumping: when the wait saw the events come
  uint64_t retried_ = 0;            // a pump that found the presenter drawing: when they came

  bool watching_ = false;
  bool paused_ = false;                     // F9 while watching
  std::bitset<SDL_NUM_SCANCODES> rushing_;  // the keys held to run fast

  std::unique_ptr<SdlAudio> audio_;

  FILE* frame_log_ = nullptr;  // FALLDOWNS_FRAME_LOG: each retrace and speaker change
};

bool SdlHost::Open(std::string* error, bool* bad_setting) {
  // Every setting is read before a window opens, display or none.
  // FALLDOWNS_BACKGROUND=run keeps the machine going behind other windows;
  // FALLDOWNS_KEYS=position takes letters by position, as the scan codes
  // of a US keyboard.
  SettingValue scale, look, volume, background, keys, frame_log;
  if (!SettingFromEnvironment(kScaleSetting, &scale, error) ||
      !SettingFromEnvironment(kVolumeSetting, &volume, error) ||
      !SettingFromEnvironment(kBackgroundSetting, &background, error) ||
      !SettingFromEnvironment(kKeysSetting, &keys, error) ||
      !SettingFromEnvironment(kLcdSetting, &look, error) ||
      !SettingFromEnvironment(kFrameLogSetting, &frame_log, error)) {
    *bad_setting = true;
    return false;
  }
  stand_in_background_ = background.number == 0;
  keyboard_ = SdlKeyboard(keys.number == 0);

  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  NameSdlApp();
  // Our main() is the program's own, not SDL's (SDL2main): Windows's SDL
  // asks to be told so.
  SDL_SetMainReady();
  int started;
  {
    const QuietStderr quiet;
    started = SDL_Init(SDL_INIT_VIDEO);
  }
  if (started != 0) {
    *error = SDL_GetError();
    return false;
  }
  // Without a display SDL quietly falls back to drivers that show nothing;
  // the game would run unseen.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0) &&
      !DriverAskedFor(driver)) {
    *error = std::string("no display found (SDL offers only its ") + driver + " video driver)";
    return false;
  }

  display_ = std::make_unique<SdlDisplay>();
  if (!display_->Open(ScaleMode(int(scale.number)), LcdLook(int(look.number)), ReadWindowState(),
                      error)) {
    return false;
  }
  waits_ = wait_.Open(display_->window());
  if (waits_) {
    // Pads are looked at only while there are some, or one may have just
    // come: not at every pump.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    // Events the presenter's calls read off the connection are waited for
    // no longer than its present.
    display_->AfterPresent([this] { wait_.WakeIfQueued(); });
  }
  // Only a frame that was written to is compared with the one shown.
  VgaWatchMemory();
  gamepads_ = std::make_unique<SdlGamepads>();

  if (frame_log.given) frame_log_ = std::fopen(frame_log.text.c_str(), "wb");
  // A line at a time, so that the log can be followed as the game runs.
  if (frame_log_) std::setvbuf(frame_log_, nullptr, _IOLBF, 0);

  start_ = SteadyClock::now();
  start_ticks_ = SDL_GetTicks();
  // The log's wall times count from here: the steady clock's reading, so
  // that what another program timed on the same clock can be set beside it.
  if (frame_log_) {
    std::fprintf(frame_log_, "start %.6f\n",
                 std::chrono::duration<double>(start_.time_since_epoch()).count());
  }
  volume_ = int(volume.number);
  WakeOnTime();

  return true;
}

// Waits on the display's connection with the deadline as the timeout: a
// key wakes the machine at once, and reaches it at the time it came.
uint64_t SdlHost::WaitForEvents(uint64_t deadline) {
  uint64_t now = Now();
  while (now < deadline) {
    if (clock_.Standing()) {
      WaitUnseen();
      now = Now();
      continue;
    }
    // A wait shorter than a wake-up costs, such as the retrace's two scan
    // lines, is not slept: the machine runs that little ahead of the wall.
    if (deadline - now <= kRunAheadCycles) return deadline;
    uint64_t wake = deadline;
    if (!keys_.empty()) {
      if (keys_.front().time <= now) break;
      wake = std::min(wake, keys_.front().time);
    }
    const bool pads = PadsLookedAt(now);
    if (pads) wake = std::min(wake, last_pump_ + kPumpCycles);
    if (DisplayLost()) {
      std::this_thread::sleep_until(WallTime(wake));
      now = Now();
      continue;
    }
    const SdlEventWait::Woken woken = wait_.Wait(WallTime(wake));
    now = Now();
    // A pump retried after a present keeps the time the events came.
    const uint64_t woke = retried_ ? retried_ : now;
    if (woken == SdlEventWait::kPads) pads_settle_until_ = now + kPadSettleCycles;
    if (woken == SdlEventWait::kDeadline && !(pads && now >= last_pump_ + kPumpCycles)) continue;
    const size_t queued = keys_.size();
    const bool quit = quit_;
    woke_ = woke;
    const bool pumped = PumpEvents(now);
    woke_ = 0;
    if (!pumped) {
      retried_ = woke;
      std::this_thread::sleep_for(kPumpRetry);
      now = Now();
      continue;
    }
    retried_ = 0;
    if (keys_.size() != queued || quit_ != quit) return std::min(now, deadline);
  }
  return std::min(now, deadline);
}

// The window's first picture is not kept waiting for the sound device's
// open (3 ms on SDL's disk driver, tens on a sound server) nor the
// game-controller subsystem's start (2 ms: it reads /sys and starts a
// thread): both come once it is on the screen. The game sounds nothing
// before; a change that came earlier would open the device at once. The
// pads found are looked at for a while, as pads just plugged in, so that
// their arrival is read without another event.
void SdlHost::OpenOnceShown() {
  const uint64_t now = Now();
  if (!display_->Presented() && now < kOpenLatestCycles) return;
  if (audio_due_) OpenAudio();
  // SDL's calls for pads are made as its event calls are, apart from the
  // presenter's.
  const auto hold = display_->Hold(std::try_to_lock);
  if (!pads_due_ || !hold.owns_lock()) return;
  pads_due_ = false;
  gamepads_->Open();  // without game controller support, no pads
  pads_settle_until_ = now + kPadSettleCycles;
}

void SdlHost::OpenAudio() {
  audio_due_ = false;
  audio_ = std::make_unique<SdlAudio>(
      volume_, [this] { return Now(); }, frame_log_);
  if (clock_.Standing()) audio_->Stand(true);
}

// False when the presenter was drawing: the machine never waits for a
// present, and the events keep for the next pump.
bool SdlHost::PumpEvents(uint64_t now) {
  last_pump_ = now;
  const auto hold = display_->Hold(std::try_to_lock);
  if (!hold.owns_lock()) return false;
  if (waits_ && PadsLookedAt(now)) SDL_GameControllerUpdate();
  SDL_Event event;
  while (!DisplayLost() && SDL_PollEvent(&event)) HandleEvent(event, now);
  UpdateSeen();
  return true;
}

void SdlHost::HandleEvent(const SDL_Event& event, uint64_t now) {
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          quit_ = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
          display_->MarkStale();
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      Key(event.key, now);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      pad_bytes_.clear();
      gamepads_->Event(event, &pad_bytes_);
      QueueKeyBytes(event.common.timestamp, pad_bytes_.data(), int(pad_bytes_.size()), now);
      break;
  }
}

// The machine runs only while a player can take part: it stands still while
// the window is minimised or hidden, and while another window has the
// keyboard after this one had it, unless the player asked it to run on.
// Once quit is asked for, it runs to its end.
void SdlHost::UpdateSeen() {
  const Uint32 flags = display_->WindowFlags();
  const bool focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
  had_focus_ = had_focus_ || focused;
  const bool unseen = display_->Shown() && !QuitRequested() &&
                      ((flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0 ||
                       (stand_in_background_ && had_focus_ && !focused) || paused_);
  if (unseen == clock_.Standing()) return;
  const int64_t wall = WallNow();
  if (unseen) {
    clock_.StandStill(wall);
  } else {
    clock_.GoOn(wall);
  }
  // The speaker stands still with the machine: a tone sounding now goes on
  // when the machine does, for what is left of it.
  if (audio_) audio_->Stand(unseen);
  gamepads_->Sleep(unseen);
  display_->TitleStanding(unseen);
  if (frame_log_) {
    std::fprintf(frame_log_, "%s %.6f %.6f\n", unseen ? "stand" : "go",
                 double(clock_.Now(wall)) / kMachineHz, double(wall) / 1e9);
  }
}

// Sleeps in SDL's event wait, at no cost, until the window is seen again,
// quit is asked for, or a signal comes; repaints the window when it is
// exposed meanwhile.
void SdlHost::WaitUnseen() {
  while (clock_.Standing()) {
    {
      const auto hold = display_->Hold();
      SDL_Event event;
      if (!DisplayLost() && SDL_WaitEventTimeout(&event, kUnseenWaitMs)) {
        const uint64_t now = Now();
        HandleEvent(event, now);
        while (!DisplayLost() && SDL_PollEvent(&event)) HandleEvent(event, now);
      }
      UpdateSeen();
    }
    // The repaint is done before the next wait holds the window again.
    if (shown_vram_ && !DisplayLost() && display_->Retrace(shown_vram_, shown_dac_, true, true)) {
      display_->Flush();
    }
  }
  last_pump_ = Now();
}

// F12, the window's own key like F11: the picture as the player sees it,
// scaled as on the screen and at 320x200, into the player's pictures.
void SdlHost::Screenshot() {
  const std::string folder = PicturesFolder(".");
  const std::string name = ScreenshotName(folder, std::time(nullptr));
  const std::string small = name.substr(0, name.size() - 4) + "-320x200.png";
  std::string error;
  for (const bool scaled : {true, false}) {
    int width = 0, height = 0;
    const std::vector<uint8_t> rgb = display_->Picture(scaled, &width, &height);
    if (!WritePng(scaled ? name : small, rgb.data(), width, height, &error)) {
      std::fprintf(stderr, "falldowns: no screenshot: %s\n", error.c_str());
      return;
    }
  }
  std::printf("falldowns: screenshot saved as %s (and at 320x200 beside it)\n", name.c_str());
  std::fflush(stdout);
}

void SdlHost::Key(const SDL_KeyboardEvent& key, uint64_t now) {
  if (key.keysym.scancode == SDL_SCANCODE_F12) {
    if (key.state == SDL_PRESSED && !key.repeat) Screenshot();
    return;
  }
  const SdlKeyBytes out =
      keyboard_.Event(key.keysym.scancode, key.keysym.sym, key.state == SDL_PRESSED,
                      key.repeat != 0, (key.keysym.mod & KMOD_ALT) != 0);
  if (out.toggle_fullscreen) display_->ToggleFullscreen();
  if (watching_) {
    if (!out.toggle_fullscreen) WatchKey(key);
    return;
  }
  QueueKeyBytes(key.timestamp, out.bytes, out.count, now);
}

// The machine runs this many times as fast while a key is held.
constexpr int kRushPace = 8;

void SdlHost::WatchKey(const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  const bool down = key.state == SDL_PRESSED;
  if (key.repeat || code == SDL_SCANCODE_F11 || code < 0 || code >= SDL_NUM_SCANCODES) return;
  if (code == SDL_SCANCODE_ESCAPE) {
    quit_ = quit_ || down;
  } else if (code == SDL_SCANCODE_F9) {
    if (down) paused_ = !paused_;
    UpdateSeen();
  } else {
    const bool was = rushing_.any();
    rushing_[code] = down;
    if (rushing_.any() != was) clock_.SetPace(WallNow(), rushing_.any() ? kRushPace : 1);
  }
}

// Each key reaches the machine at the time it was pressed, not at the
// pump, with the machine time the clock had then; never later than now,
// and spaced by the link.
// Waiting on the connection, the host woke as the event came: the wake is
// its time, closer than SDL's stamp in whole milliseconds.
void SdlHost::QueueKeyBytes(Uint32 timestamp, const uint8_t* bytes, int count, uint64_t now) {
  const int64_t ms = Uint32(timestamp - start_ticks_);
  const uint64_t at = woke_ ? std::min(now, woke_) : std::min(now, clock_.EventTime(ms * 1000000));
  link_.Place(bytes, count, at, [this](uint64_t time, uint8_t byte) {
    keys_.push_back({time, byte});
    if (frame_log_) std::fprintf(frame_log_, "key %.6f 0x%02X\n", double(time) / kMachineHz, byte);
  });
}

}  // namespace

namespace {

// Plays the replay FALLDOWNS_REPLAY names in the window.
int WatchReplay(SdlHost& host, const std::string& path, const Replay& replay) {
  host.Watch();
  std::printf("falldowns: watching %s: hold any key to run it fast, F9 pauses, Esc stops\n",
              path.c_str());
  std::fflush(stdout);
  ReplayOutcome outcome;
  std::string error;
  if (!RunReplay(host, replay, &outcome, &error)) {
    std::fprintf(stderr, "falldowns: %s\n", error.c_str());
    return kExitCannotCreate;
  }
  if (!outcome.stopped) {
    const std::string mismatch = ReplayMismatch(replay, outcome);
    if (!mismatch.empty()) {
      std::fprintf(stderr, "falldowns: %s: %s\n", path.c_str(), mismatch.c_str());
      return kExitDataError;
    }
  }
  return outcome.code;
}

// Plays a game, and keeps it in last.replay (and best.replay).
int PlayRecorded(SdlHost& host, const std::vector<std::string>& args) {
  Replay replay;
  const int code = RunRecorded(host, args, &replay);
  bool best = false;
  std::string error;
  if (!KeepReplay(replay, &best, &error)) {
    std::fprintf(stderr, "falldowns: %s\n", error.c_str());
  } else if (best) {
    std::printf("falldowns: a new best score, %d: the game is kept in best.replay\n",
                int(replay.score));
  }
  return code;
}

}  // namespace

int RunSdlHost(const std::vector<std::string>& args) {
  std::string error;
  bool bad_setting = false;
  for (const std::string& complaint : LoadSettingsFile()) {
    std::fprintf(stderr, "falldowns: %s\n", complaint.c_str());
  }
  SettingValue replay_file;
  Replay replay;
  if (!SettingFromEnvironment(kReplaySetting, &replay_file, &error)) {
    std::fprintf(stderr, "falldowns: %s\n", error.c_str());
    return kExitUsage;
  }
  if (replay_file.given && !ReadReplayFile(replay_file.text, &replay, &error)) {
    std::fprintf(stderr, "falldowns: %s\n", error.c_str());
    return kExitDataError;
  }
  auto host = std::make_unique<SdlHost>();
  if (!host->Open(&error, &bad_setting)) {
    if (bad_setting) {
      std::fprintf(stderr, "falldowns: %s\n", error.c_str());
      return kExitUsage;
    }
    std::fprintf(stderr, "falldowns: cannot open a window: %s\n", error.c_str());
    return kExitUnavailable;
  }
  const int code =
      replay_file.given ? WatchReplay(*host, replay_file.text, replay) : PlayRecorded(*host, args);
  QuitSignalsAfterSave();
  // After the save: the window's size and fullscreen for the next start.
  if (!DisplayLost() && !WriteWindowState(host->State(), &error)) {
    std::fprintf(stderr, "falldowns: the window's size is not kept: %s\n", error.c_str());
  }
  if (DisplayLost()) {
    // The game has ended through its shutdown; a failed save keeps its
    // own code, which says more.
    if (code == 0) {
      std::fprintf(stderr,
                   "falldowns: the display was lost; the game ended and saved the best score "
                   "(exit code %d)\n",
                   kExitDisplayLost);
      return kExitDisplayLost;
    }
    std::fprintf(stderr, "falldowns: the display was lost\n");
  }
  // A replay's own faults have been told already.
  const bool told = replay_file.given && (code == kExitDataError || code == kExitCannotCreate);
  if (code != 0 && !told)
    std::fprintf(stderr, "falldowns: %s (exit code %d)\n", ExitReason(code), code);
  return code;
}
