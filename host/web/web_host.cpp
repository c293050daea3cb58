#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "host/settings.h"
#include "host/wall_clock.h"
#include "pc/vga.h"

// The page's wait: web_library.js.
extern "C" void web_sleep(unsigned ms);

namespace {

// While the machine stands still the page looks again this often.
constexpr unsigned kUnseenWaitMs = 100;

WebHost* ThePage = nullptr;

// clang-format off
// Draws the rectangle (x, y, w, h) of the canvas's pixels (width x height,
// RGBA bytes at `pixels`), sizing the canvas's store to them first.
EM_JS(void, JsPresent, (const void* pixels, int width, int height, int x, int y, int w, int h), {
  var canvas = document.getElementById('screen');
  if (!canvas) return;
  if (canvas.width != width || canvas.height != height) {
    canvas.width = width;
    canvas.height = height;
  }
  var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4),
                            width, height);
  canvas.getContext('2d').putImageData(image, 0, 0, x, y, w, h);
  if (window.falldowns && window.falldowns._presented) window.falldowns._presented();
});

// The page's audio stops asking for samples while the speaker rests, and
// asks again from its next change.
EM_JS(void, JsAudioRest, (int resting), {
  if (window.falldowns && window.falldowns._audioRest) window.falldowns._audioRest(!!resting);
});

// Each speaker change, for a page that asks (falldowns.onSpeaker): its
// machine time in seconds and its divisor (0 silent).
EM_JS(void, JsSpeaker, (double seconds, int divisor), {
  if (window.falldowns && window.falldowns.onSpeaker) window.falldowns.onSpeaker(seconds, divisor);
});
// clang-format on

}  // namespace

WebHost::WebHost() {
  start_ms_ = emscripten_get_now();
  ThePage = this;
}

WebHost::~WebHost() {
  if (ThePage == this) ThePage = nullptr;
}

int64_t WebHost::WallNow() const {
  return int64_t(std::llround((emscripten_get_now() - start_ms_) * 1e6));
}

uint64_t WebHost::Now() {
  return clock_.Now(WallNow());
}

// Machine time follows the page's clock but is never carried past the
// deadline; a late wake-up catches up event by event. The page wakes only
// at each retrace, when there may be a picture to show (or at the end of a
// wait that passes none), and the machine then runs the ticks and edges
// since, each at its own machine time: the speaker's changes are placed by
// their time, well within the sound's lead, and a key goes in at the time
// it was pressed. Every wait yields to the browser, which delivers the
// page's events meanwhile. A page that is closing has no time to give: the
// machine runs to its end at once.
uint64_t WebHost::WaitUntil(uint64_t deadline) {
  const uint64_t reached = Wait(deadline);
  reached_ = std::max(reached_, reached);
  return reached;
}

uint64_t WebHost::Wait(uint64_t deadline) {
  uint64_t now = Now();
  for (;;) {
    if (closing_) return deadline;
    // A key goes in at its own time, before the machine runs past it.
    if (!keys_.empty() && keys_.front().time <= std::min(now, deadline)) return keys_.front().time;
    if (now >= deadline) return deadline;
    if (clock_.Standing()) {
      web_sleep(kUnseenWaitMs);
      now = Now();
      continue;
    }
    // The next frame is shown at its own time, whether or not the wait ends
    // there.
    const uint64_t frame = VgaRetraceFrom(reached_ + 1);
    if (frame <= now) return now;
    uint64_t wake = std::min(VgaRetraceFrom(deadline), frame);
    if (!keys_.empty()) wake = std::min(wake, keys_.front().time);
    const int64_t wait = clock_.WallTime(wake) - WallNow();
    web_sleep(unsigned(std::max<int64_t>(0, (wait + 999999) / 1000000)));
    now = Now();
  }
}

bool WebHost::TakeKeyByte(uint64_t now, uint8_t& byte) {
  if (keys_.empty() || keys_.front().time > now) return false;
  byte = keys_.front().byte;
  keys_.pop_front();
  return true;
}

TimeOfDay WebHost::Clock() {
  return WallClock();
}

void WebHost::Retrace(uint64_t /*time*/, const uint8_t* vram, const uint8_t* dac) {
  vram_ = vram;
  dac_ = dac;
  if (graphics_) Present(stale_);
}

void WebHost::ModeSet(uint64_t /*time*/, uint8_t mode) {
  // The canvas stands for the VGA's graphics screen; what the game leaves
  // on the text screen, the page shows when the game has ended.
  graphics_ = mode == 0x13;
  stale_ = true;
}

// Only what changed since the last present is drawn again, unless the
// canvas lost its pixels.
void WebHost::Present(bool whole) {
  if (!vram_ || width_ <= 0 || height_ <= 0) return;
  // The look recolours whole entries, so an entry of the colours shown
  // that changes still names the pixels to draw again.
  uint8_t dac[FrameChanges::kDacBytes];
  ShowLcdLook(look_, dac_, dac);
  // The canvas's bytes are red, green, blue, alpha.
  static constexpr PixelLayout kCanvas = {0, 8, 16, 0xFF000000};
  uint8_t* pixels = reinterpret_cast<uint8_t*>(pixels_.data());
  for (const ScaleRect& out : presenter_.Present(vram_, dac, whole, scale_,
                                                 {pixels, width_, height_, width_ * 4, kCanvas}))
    JsPresent(pixels, width_, height_, out.x, out.y, out.w, out.h);
  stale_ = false;
}

void WebHost::Speaker(uint64_t time, uint32_t divisor) {
  JsSpeaker(double(time) / kMachineHz, int(divisor));
  if (!wave_) return;
  wave_->Change(time, divisor);
  if (resting_) {
    resting_ = false;
    wave_->Resume();
    JsAudioRest(0);
  }
}

// Each key reaches the machine at the time it was pressed, with the machine
// time the clock had then; never later than now, and spaced by the link.
void WebHost::QueueKeyBytes(const WebKeyBytes& out, uint64_t time) {
  link_.Place(out.bytes, out.count, std::min(time, Now()), [this](uint64_t at, uint8_t byte) {
    keys_.push_back({at, byte});
  });
}

int WebHost::Key(const char* code, const char* key, bool down, bool repeat, bool alt, bool shortcut,
                 double when) {
  const WebKeyBytes out = keyboard_.Event(code, key, down, repeat, alt, shortcut);
  const int64_t wall = int64_t(std::llround((when - start_ms_) * 1e6));
  // A key's time is never later than the clock's last reading, and the
  // machine, which catches up only at the next retrace, may not have read
  // it since the press.
  Now();
  QueueKeyBytes(out, clock_.EventTime(wall));
  return (out.taken ? 1 : 0) | (out.toggle_fullscreen ? 2 : 0);
}

bool WebHost::NamedKey(const char* name, bool down) {
  const KeyPosition position = WebNamedKeyPosition(name);
  if (position == kPositionNone) return false;
  QueueKeyBytes(keyboard_.Event(position, down, false, false), Now());
  return true;
}

// The page lost the keyboard: what was held is let go, as its releases go
// elsewhere.
void WebHost::Blur() {
  const uint64_t now = Now();
  keyboard_.ReleaseAll([this, now](const WebKeyBytes& out) { QueueKeyBytes(out, now); });
}

// The machine runs only while a player can see it: it stands still while
// the page is hidden (another tab, a minimised window, a locked phone).
void WebHost::Visible(bool visible) {
  if (visible != clock_.Standing()) return;
  const int64_t wall = WallNow();
  if (visible) {
    clock_.GoOn(wall);
    // A resting speaker starts its mapping again at its next change.
    if (wave_ && !resting_) wave_->Resume();
  } else {
    clock_.StandStill(wall);
  }
}

void WebHost::Resize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  pixels_.assign(size_t(width_) * height_, 0xFF000000);
  // Drawn again at once: a resized canvas has lost its pixels, and a
  // standing or ended machine sends no retrace.
  if (graphics_) Present(true);
}

void WebHost::SetScale(ScaleMode mode) {
  scale_ = mode;
  if (graphics_) Present(true);
}

void WebHost::SetLook(LcdLook look) {
  look_ = look;
  if (graphics_) Present(true);
}

bool WebHost::OpenAudio(int rate, int buffer_samples) {
  if (wave_ || volume_ <= 0 || rate < 8000 || buffer_samples <= 0) return false;
  wave_ = std::make_unique<SpeakerWave>(rate, buffer_samples, VolumeAmplitude(volume_));
  return true;
}

// The next `count` samples for the audio context, from -1 to 1.
const float* WebHost::FillAudio(int count) {
  if (!wave_ || count <= 0) return nullptr;
  samples_.resize(size_t(count));
  audio_.resize(size_t(count));
  wave_->Render(Now(), samples_.data(), count);
  for (int i = 0; i < count; ++i) audio_[i] = float(samples_[i]) / 32768.0f;
  if (wave_->Resting() && !resting_) {
    resting_ = true;
    JsAudioRest(1);
  }
  return audio_.data();
}

// The page's ways in, called from its JavaScript while the game waits.
extern "C" {

// Room for the page's text arguments: two slots of 64 bytes.
EMSCRIPTEN_KEEPALIVE char* web_text(int slot) {
  static char slots[2][64];
  return slots[slot & 1];
}

EMSCRIPTEN_KEEPALIVE int web_key(const char* code, const char* key, int down, int repeat, int alt,
                                 int shortcut, double when) {
  return ThePage ? ThePage->Key(code, key, down, repeat, alt, shortcut, when) : 0;
}

EMSCRIPTEN_KEEPALIVE int web_named_key(const char* name, int down) {
  return ThePage && ThePage->NamedKey(name, down);
}

EMSCRIPTEN_KEEPALIVE void web_blur() {
  if (ThePage) ThePage->Blur();
}

EMSCRIPTEN_KEEPALIVE void web_visible(int visible) {
  if (ThePage) ThePage->Visible(visible != 0);
}

// The page is closing: the game ends through its shutdown, as when its
// window is closed, once the page wakes it.
EMSCRIPTEN_KEEPALIVE void web_close() {
  if (ThePage) ThePage->Close();
}

EMSCRIPTEN_KEEPALIVE void web_resize(int width, int height) {
  if (ThePage) ThePage->Resize(width, height);
}

// A setting of the page's address (?scale=nearest), as its FALLDOWNS_
// setting reads (settings.h). A value it does not take is named on the
// console and the default taken. Returns the value taken: the word's index
// or the number; -1 for a name the page has no setting by.
EMSCRIPTEN_KEEPALIVE int web_setting(const char* name, const char* text) {
  const Setting* setting = SettingByAddress(name);
  if (!ThePage || !setting) return -1;
  SettingValue value;
  std::string error;
  if (!ReadSetting(*setting, text, &value, &error)) {
    const std::string fallback = setting->kind == Setting::kWords
                                     ? std::string(setting->words[0])
                                     : std::to_string(int(setting->fallback));
    std::fprintf(stderr, "falldowns: ?%s= %s, not '%s'; the default, %s, is taken\n", name,
                 SettingRule(*setting).c_str(), text, fallback.c_str());
  }
  const int taken = int(value.number);
  if (setting == &kScaleSetting) ThePage->SetScale(ScaleMode(taken));
  if (setting == &kLcdSetting) ThePage->SetLook(LcdLook(taken));
  if (setting == &kKeysSetting) ThePage->SetKeysByLetter(taken == 0);
  if (setting == &kVolumeSetting) ThePage->SetVolume(taken);
  return taken;
}

EMSCRIPTEN_KEEPALIVE int web_audio_open(int rate, int buffer_samples) {
  return ThePage && ThePage->OpenAudio(rate, buffer_samples);
}

EMSCRIPTEN_KEEPALIVE const float* web_audio_fill(int count) {
  return ThePage ? ThePage->FillAudio(count) : nullptr;
}

}  // extern "C"
