// The window that stands for the VGA's graphics screen: the frame drawn
// through the DAC into the window's own pixels, in the LCD look and at the
// scale the player chose, redrawing only what changed since the last
// present. On X the drawing and the wait for the server are a thread's of
// their own; SDL's window calls, from either thread, take turns through
// Hold.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/frame_changes.h"
#include "host/frame_present.h"
#include "host/frame_scale.h"
#include "host/lcd_look.h"
#include "host/settings_file.h"

class SdlDisplay {
 public:
  SdlDisplay() = default;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;
  ~SdlDisplay();

  // Creates the window, hidden until Show, at the size it had when it last
  // closed (fullscreen when it was) where one is kept. False with SDL's
  // reason.
  bool Open(ScaleMode mode, LcdLook look, const WindowState& kept, std::string* error);
  // Fullscreen or not, and the size out of fullscreen.
  WindowState State() const;

  // The program set mode 0x13 (shown) or a text mode (hidden: the text
  // screen is the terminal).
  void Show(bool shown);
  void ToggleFullscreen();
  // The title says when the game stands still, so that a player who sees
  // nothing move knows why, and how to go on.
  void TitleStanding(bool standing);
  // The window lost its picture (exposed, resized): redraw it all.
  void MarkStale() { stale_ = true; }
  // Shown for mode 0x13, and SDL's state of the window (minimised, hidden,
  // with the keyboard).
  bool Shown() const { return shown_; }
  Uint32 WindowFlags() const { return SDL_GetWindowFlags(window_); }

  // A retrace: shows the frame if it differs from the last one shown, or
  // the window lost its picture. True when it did. Video memory not
  // `memory_written` since the last retrace is as it was, and so is a DAC
  // not `dac_written`.
  bool Retrace(const uint8_t* vram, const uint8_t* dac, bool memory_written, bool dac_written);

  SDL_Window* window() const { return window_; }

  // The frame last shown, as the player sees it: in the LCD look and at
  // 320x200 (`scaled` false), or scaled as the window shows it, without the
  // bars around it. 8-bit RGB, *width x *height. Called with the window's
  // calls held.
  std::vector<uint8_t> Picture(bool scaled, int* width, int* height) const;
  // Called on the presenter's thread after each present, with the window's
  // calls held.
  void AfterPresent(std::function<void()> call) { after_present_ = std::move(call); }

  // Returns once the frames handed over are on the screen.
  void Flush();
  // True once a frame has reached the window.
  bool Presented() const { return presented_; }

  // For SDL's event calls: while held, the presenter makes none. Tried
  // without waiting, so that the machine never waits for a present.
  std::unique_lock<std::recursive_mutex> Hold(std::try_to_lock_t) {
    return std::unique_lock<std::recursive_mutex>(video_, std::try_to_lock);
  }
  std::unique_lock<std::recursive_mutex> Hold() {
    return std::unique_lock<std::recursive_mutex>(video_);
  }

 private:
  static constexpr int kFrameBytes = FrameChanges::kFrameBytes;
  static constexpr int kDacBytes = FrameChanges::kDacBytes;

  void Presenter();
  void Present(bool whole);
  SDL_Surface* Target(bool* whole);

  SDL_Window* window_ = nullptr;
  bool start_fullscreen_ = false;   // the first Show goes fullscreen
  SDL_Surface* surface_ = nullptr;  // the window's, as last seen
  SDL_Rect surface_size_ = {};
  SDL_Surface* shadow_ = nullptr;  // drawn into when the window's is not 32-bit
  ScaleMode mode_ = ScaleMode::kSharp;
  LcdLook look_ = LcdLook::kPlain;
  bool threaded_ = false;  // presents on a thread of their own
  std::atomic<bool> shown_ = false;
  std::atomic<bool> presented_ = false;
  bool stale_ = true;  // the machine's: the next frame is handed as a whole one
  bool fullscreen_ = false;
  bool unmanaged_ = false;  // no window manager took the window fullscreen
  SDL_Rect windowed_ = {};  // to return to from fullscreen

  // The machine's thread: the last frame handed over. From the hand-over on
  // a frame's DAC is the colours the look shows.
  uint8_t handed_vram_[kFrameBytes] = {};
  uint8_t handed_dac_[kDacBytes] = {};

  // The hand-over: the latest frame, for the presenter to take.
  std::mutex handover_;
  std::condition_variable wake_, drawn_;
  uint8_t next_vram_[kFrameBytes] = {};
  uint8_t next_dac_[kDacBytes] = {};
  bool next_ = false;
  bool next_whole_ = false;
  bool drawing_ = false;
  bool closing_ = false;

  // The presenter's: the frame it draws, and what the window shows.
  std::recursive_mutex video_;
  uint8_t vram_[kFrameBytes] = {};
  uint8_t dac_[kDacBytes] = {};
  FramePresenter frame_presenter_;
  std::vector<SDL_Rect> updated_;
  std::function<void()> after_present_;
  std::thread presenter_;
};
