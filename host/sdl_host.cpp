#include "host/sdl_host.h"

#include <SDL.h>
#include <strings.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <thread>

#include "host/quit_signals.h"
#include "host/sdl_audio.h"
#include "host/sdl_display.h"
#include "host/sdl_display_loss.h"
#include "host/sdl_keys.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Input is pumped at most once a frame: each pump costs a wake-up's worth.
constexpr uint64_t kPumpCycles = kMachineHz / 70;
constexpr uint64_t kPumpSlack = kMachineHz / 500;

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
    audio_.reset();
    // A lost display is left as it is: taking the window down would wait
    // for a server that has gone.
    display_.reset();
    if (!DisplayLost()) SDL_Quit();
    if (frame_log_) std::fclose(frame_log_);
  }

  bool Open(ScaleMode scale, std::string* error);

  uint64_t Now() override {
    const auto since = SteadyClock::now() - start_;
    const uint64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return ns / 1000000000 * kMachineHz + ns % 1000000000 * kMachineHz / 1000000000;
  }

  // Machine time follows the wall clock but is never carried past the
  // deadline: a late wake-up must not skip the event the machine woke for,
  // such as a retrace two scan lines long. After a late wake the machine
  // catches up event by event, without sleeping.
  uint64_t WaitUntil(uint64_t deadline) override {
    uint64_t now = Now();
    while (now < deadline) {
      // A pump due shortly before the deadline waits for it, so that it
      // costs no wake-up of its own; a long wait is cut at the pump.
      const uint64_t pump_at = last_pump_ + kPumpCycles;
      const uint64_t wake = deadline <= pump_at + kPumpSlack ? deadline : pump_at;
      std::this_thread::sleep_until(WallTime(wake));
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

  bool TakeKeyByte(uint64_t now, uint8_t& byte) override {
    if (keys_.empty() || keys_.front().time > now) return false;
    byte = keys_.front().byte;
    keys_.pop_front();
    return true;
  }

  bool QuitRequested() override { return quit_ || QuitSignalled() || DisplayLost(); }

  TimeOfDay Clock() override {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local = {};
    localtime_r(&seconds, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return {uint8_t(local.tm_hour), uint8_t(local.tm_min), uint8_t(local.tm_sec),
            uint8_t(ms % 1000 / 10)};
  }

  void Retrace(uint64_t time, const uint8_t* vram, const uint8_t* dac) override {
    const bool present = display_->Retrace(vram, dac);
    if (frame_log_) {
      std::fprintf(frame_log_, "retrace %.6f %.6f %d\n", double(time) / kMachineHz,
                   double(Now()) / kMachineHz, present ? 1 : 0);
    }
  }

  void ModeSet(uint64_t /*time*/, uint8_t mode) override {
    // The window stands for the VGA's graphics screen; the text screen is
    // the terminal the program was started from.
    display_->Show(mode == 0x13);
  }

  void Speaker(uint64_t time, uint32_t divisor) override {
    if (frame_log_)
      std::fprintf(frame_log_, "speaker %.6f %u\n", double(time) / kMachineHz, divisor);
    if (audio_) audio_->Speaker(time, divisor);
  }

 private:
  struct KeyByte {
    uint64_t time;
    uint8_t byte;
  };

  SteadyClock::time_point WallTime(uint64_t time) const {
    const uint64_t ns =
        time / kMachineHz * 1000000000 + time % kMachineHz * 1000000000 / kMachineHz;
    return start_ + std::chrono::nanoseconds(ns);
  }

  void PumpEvents(uint64_t now);
  void Key(const SDL_KeyboardEvent& key, uint64_t now);

  SteadyClock::time_point start_;
  Uint32 start_ticks_ = 0;  // SDL's event clock at start_

  std::unique_ptr<SdlDisplay> display_;

  SdlKeyboard keyboard_;
  std::deque<KeyByte> keys_;
  uint64_t last_pump_ = 0;
  bool quit_ = false;

  std::unique_ptr<SdlAudio> audio_;

  FILE* frame_log_ = nullptr;  // FALLDOWNS_FRAME_LOG: each retrace and speaker change
};

bool SdlHost::Open(ScaleMode scale, std::string* error) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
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
  if (!display_->Open(scale, error)) return false;
  // Wake-ups on time to the microsecond: the retrace is 64 us long, and
  // the kernel's default slack of 50 us would make every one late.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

  if (const char* path = std::getenv("FALLDOWNS_FRAME_LOG")) frame_log_ = std::fopen(path, "w");
  // A line at a time, so that the log can be followed as the game runs.
  if (frame_log_) std::setvbuf(frame_log_, nullptr, _IOLBF, 0);

  start_ = SteadyClock::now();
  start_ticks_ = SDL_GetTicks();
  // FALLDOWNS_VOLUME was checked before the host was opened.
  int volume = kDefaultVolume;
  std::string unused;
  ParseVolume(std::getenv("FALLDOWNS_VOLUME"), &volume, &unused);
  audio_ = std::make_unique<SdlAudio>(
      volume, [this] { return Now(); }, frame_log_);

  return true;
}

void SdlHost::PumpEvents(uint64_t now) {
  last_pump_ = now;
  SDL_Event event;
  while (!DisplayLost() && SDL_PollEvent(&event)) {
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
    }
  }
}

void SdlHost::Key(const SDL_KeyboardEvent& key, uint64_t now) {
  const SdlKeyBytes out = keyboard_.Event(key.keysym.scancode, key.state == SDL_PRESSED,
                                          key.repeat != 0, (key.keysym.mod & KMOD_ALT) != 0);
  if (out.toggle_fullscreen) display_->ToggleFullscreen();
  // Each key reaches the machine at the time it was pressed, not at the
  // pump; never later than now, never before the bytes already queued.
  const uint64_t ms = Uint32(key.timestamp - start_ticks_);
  uint64_t time = std::min(now, ms * kMachineHz / 1000);
  if (!keys_.empty()) time = std::max(time, keys_.back().time);
  for (int i = 0; i < out.count; ++i) keys_.push_back({time, out.bytes[i]});
}

}  // namespace

std::unique_ptr<Host> OpenSdlHost(ScaleMode scale, std::string* error) {
  auto host = std::make_unique<SdlHost>();
  if (!host->Open(scale, error)) return nullptr;
  return host;
}
