// The page in which a person plays: a canvas, Web Audio, the page's keys and
// the wall clock behind the Host interface. The game runs on the page's own
// thread; every wait yields to the browser (web_sleep, in web_library.js),
// which then delivers the page's events through the web_ functions in
// web_host.cpp.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "host/frame_present.h"
#include "host/key_link.h"
#include "host/lcd_look.h"
#include "host/machine_clock.h"
#include "host/settings.h"
#include "host/speaker_wave.h"
#include "host/web/web_keys.h"
#include "pc/host.h"

class WebHost final : public Host {
 public:
  WebHost();
  ~WebHost() override;

  uint64_t Now() override;
  uint64_t WaitUntil(uint64_t deadline) override;
  bool TakeKeyByte(uint64_t now, uint8_t& byte) override;
  bool QuitRequested() override { return closing_; }
  TimeOfDay Clock() override;
  void Retrace(uint64_t time, const uint8_t* vram, const uint8_t* dac) override;
  void ModeSet(uint64_t time, uint8_t mode) override;
  void Speaker(uint64_t time, uint32_t divisor) override;

  // The page's events.
  // `when` is the event's time stamp (performance.now()'s clock, ms).
  int Key(const char* code, const char* key, bool down, bool repeat, bool alt, bool shortcut,
          double when);
  bool NamedKey(const char* name, bool down);
  void Blur();
  void Close() { closing_ = true; }
  void Visible(bool visible);
  void Resize(int width, int height);
  void SetScale(ScaleMode mode);
  void SetLook(LcdLook look);
  void SetKeysByLetter(bool by_letter) { keyboard_ = WebKeyboard(by_letter); }
  void SetVolume(int volume) { volume_ = volume; }
  bool OpenAudio(int rate, int buffer_samples);
  const float* FillAudio(int count);

 private:
  struct KeyByte {
    uint64_t time;
    uint8_t byte;
  };

  int64_t WallNow() const;
  uint64_t Wait(uint64_t deadline);
  void QueueKeyBytes(const WebKeyBytes& out, uint64_t time);
  void Present(bool whole);

  MachineClock clock_;
  uint64_t reached_ = 0;  // the machine time the machine has run to
  bool closing_ = false;
  double start_ms_ = 0;  // the page's clock at start

  WebKeyboard keyboard_;
  std::deque<KeyByte> keys_;
  KeyLink link_;

  // The canvas's pixels, and the frame last shown in them.
  int width_ = 0, height_ = 0;
  ScaleMode scale_ = ScaleMode::kSharp;
  LcdLook look_ = LcdLook::kPlain;
  std::vector<uint32_t> pixels_;
  FramePresenter presenter_;
  const uint8_t* vram_ = nullptr;  // the machine's, as the last retrace found them
  const uint8_t* dac_ = nullptr;
  bool stale_ = true;  // the canvas needs the whole frame again
  bool graphics_ = false;

  // The speaker, once the page may play sound (after the first key or tap).
  int volume_ = kDefaultVolume;
  std::unique_ptr<SpeakerWave> wave_;
  std::vector<int16_t> samples_;
  std::vector<float> audio_;
  bool resting_ = false;  // the page suspends its sound while the speaker rests
};
