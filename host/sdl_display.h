// The window that stands for the VGA's graphics screen: the frame drawn
// through the DAC into the window's own pixels, scaled as the player chose,
// redrawing only what changed since the last present.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/sdl_changes.h"
#include "host/sdl_scale.h"

class SdlDisplay {
 public:
  SdlDisplay() = default;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;
  ~SdlDisplay();

  // Creates the window, hidden until Show. False with SDL's reason.
  bool Open(ScaleMode mode, std::string* error);

  // The program set mode 0x13 (shown) or a text mode (hidden: the text
  // screen is the terminal).
  void Show(bool shown);
  void ToggleFullscreen();
  // The window lost its picture (exposed, resized): redraw it all.
  void MarkStale() { stale_ = true; }
  // Shown for mode 0x13, and SDL's state of the window (minimised, hidden,
  // with the keyboard).
  bool Shown() const { return shown_; }
  Uint32 WindowFlags() const { return SDL_GetWindowFlags(window_); }

  // A retrace: shows the frame if it differs from what the window shows.
  // True when it presented.
  bool Retrace(const uint8_t* vram, const uint8_t* dac);

 private:
  SDL_Surface* Target();

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window's, as last seen
  SDL_Rect surface_size_ = {};
  SDL_Surface* shadow_ = nullptr;  // drawn into when the window's is not 32-bit
  ScaleMode mode_ = ScaleMode::kSharp;
  FrameScaler scaler_;
  bool shown_ = false;
  bool stale_ = true;
  bool fullscreen_ = false;
  bool unmanaged_ = false;  // no window manager took the window fullscreen
  SDL_Rect windowed_ = {};  // to return to from fullscreen

  FrameChanges changes_;
  std::vector<SDL_Rect> updated_;
};
