#include "host/sdl/sdl_display.h"

#include <algorithm>
#include <cstring>

#include "host/png.h"
#include "host/screenshot.h"
#include "host/sdl/sdl_display_loss.h"
#include "host/sdl/sdl_icon.h"
#if defined(SDL_VIDEO_DRIVER_X11)
#include "host/sdl/sdl_loaded.h"
#endif

namespace {

// False on an X display that no window manager runs on: there a request
// for fullscreen reaches nobody. A window manager owns the selection
// WM_S<screen> (ICCCM 2.8).
bool WindowManagerRuns(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = X11DisplayOf(window);
  const auto default_screen = XlibFunction<int (*)(Display*)>("XDefaultScreen");
  const auto intern_atom = XlibFunction<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
  const auto selection_owner = XlibFunction<::Window (*)(Display*, Atom)>("XGetSelectionOwner");
  if (!display || !default_screen || !intern_atom || !selection_owner) return true;
  const std::string name = "WM_S" + std::to_string(default_screen(display));
  return selection_owner(display, intern_atom(display, name.c_str(), False)) != None;
#else
  (void)window;
  return true;
#endif
}

}  // namespace

SdlDisplay::~SdlDisplay() {
  if (presenter_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(handover_);
      closing_ = true;
    }
    wake_.notify_one();
    presenter_.join();
  }
  if (shadow_) SDL_FreeSurface(shadow_);
  // A lost display is left as it is: taking the window down would wait for
  // a server that has gone.
  if (window_ && !DisplayLost()) SDL_DestroyWindow(window_);
}

bool SdlDisplay::Open(ScaleMode mode, LcdLook look, const WindowState& kept, std::string* error) {
  mode_ = mode;
  look_ = look;
  // The window's own pixels, drawn by us. On X they go to the server as
  // they are; a texture would only add an upload and a copy on the
  // machine's thread. Elsewhere SDL may need one to give a window pixels.
  // Only there are the window's pixels plain memory and Xlib calls, which
  // a thread of their own may make in turn with the machine's; elsewhere
  // the machine's thread presents.
  const char* driver = SDL_GetCurrentVideoDriver();
  threaded_ = driver && SDL_strcasecmp(driver, "x11") == 0;
  if (threaded_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int scale = 3;
  SDL_Rect usable = {};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    scale = std::max(1, std::min(usable.w * 3 / 4 / kFrameWidth, usable.h * 3 / 4 / kShownHeight));
  }
  int width = kFrameWidth * scale, height = kShownHeight * scale;
  // The size kept from the last time, within what the screen has room for.
  if (kept.width > 0 && kept.height > 0) {
    width = std::max(kFrameWidth, kept.width);
    height = std::max(kShownHeight, kept.height);
    if (usable.w > 0 && usable.h > 0) {
      width = std::min(width, std::max(kFrameWidth, usable.w));
      height = std::min(height, std::max(kShownHeight, usable.h));
    }
  }
  start_fullscreen_ = kept.fullscreen;
  window_ = SDL_CreateWindow("FALLDOWNS", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                             height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (window_) WatchDisplay(window_);
  if (!window_ || DisplayLost()) {
    *error = window_ ? "the display was lost" : SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kFrameWidth, kShownHeight);
  SetSdlWindowIcon(window_);
  if (!SDL_GetWindowSurface(window_)) {
    *error = std::string("the window has no pixels to draw in: ") + SDL_GetError();
    return false;
  }
  if (threaded_) presenter_ = std::thread([this] { Presenter(); });
  return true;
}

void SdlDisplay::Show(bool shown) {
  std::lock_guard<std::recursive_mutex> hold(video_);
  shown_ = shown;
  if (DisplayLost()) return;
  if (shown) {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    stale_ = true;
    if (start_fullscreen_ && !fullscreen_) ToggleFullscreen();
    start_fullscreen_ = false;
  } else {
    SDL_HideWindow(window_);
  }
}

// Plain ASCII: SDL 2.26 writes the X11 title in the C locale, where other
// letters come out garbled.
void SdlDisplay::TitleStanding(bool standing) {
  SDL_SetWindowTitle(window_, standing ? "FALLDOWNS - stands still; click to go on" : "FALLDOWNS");
}

WindowState SdlDisplay::State() const {
  WindowState state;
  state.fullscreen = fullscreen_;
  if (fullscreen_) {
    state.width = windowed_.w;
    state.height = windowed_.h;
  } else {
    SDL_GetWindowSize(window_, &state.width, &state.height);
  }
  return state;
}

void SdlDisplay::ToggleFullscreen() {
  std::lock_guard<std::recursive_mutex> hold(video_);
  if (DisplayLost()) return;
  fullscreen_ = !fullscreen_;
  if (fullscreen_) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    // Without a window manager nobody acts on SDL's request for
    // fullscreen, and the window would keep its size while SDL believes
    // it covers the screen: it is given the screen's place and size first.
    unmanaged_ = !WindowManagerRuns(window_);
    SDL_Rect screen;
    if (unmanaged_ &&
        SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) == 0) {
      SDL_SetWindowPosition(window_, screen.x, screen.y);
      SDL_SetWindowSize(window_, screen.w, screen.h);
    }
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    // Nor would anything give the window its size and place back.
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    if (unmanaged_) SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
  }
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);  // nothing to point at on an LCD
  stale_ = true;
}

// The surface to draw into, of the window's present size; null when the
// window has none. A new one is drawn whole.
SDL_Surface* SdlDisplay::Target(bool* whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return nullptr;
  // A new surface, or one of a new size at the same address.
  if (surface != surface_ || surface->w != surface_size_.w || surface->h != surface_size_.h) {
    surface_ = surface;
    surface_size_ = {0, 0, surface->w, surface->h};
    *whole = true;
    if (shadow_) SDL_FreeSurface(shadow_);
    shadow_ = nullptr;
    // The presenter draws 32-bit pixels of 8 bits a colour.
    const SDL_PixelFormat* format = surface->format;
    if (format->BytesPerPixel != 4 || format->Rloss || format->Gloss || format->Bloss) {
      shadow_ =
          SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
      if (!shadow_) return nullptr;
    }
  }
  return shadow_ ? shadow_ : surface;
}

std::vector<uint8_t> SdlDisplay::Picture(bool scaled, int* width, int* height) const {
  if (!scaled) {
    *width = kFrameWidth;
    *height = kFrameHeight;
    return FrameToRgb(handed_vram_, handed_dac_);
  }
  int w = surface_size_.w, h = surface_size_.h;
  if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
  return ShownPicture(handed_vram_, handed_dac_, w, h, mode_, width, height);
}

// The machine's side: a changed frame, or one that must be drawn whole,
// is handed to the presenter, which shows the latest it was given.
bool SdlDisplay::Retrace(const uint8_t* vram, const uint8_t* machine_dac, bool memory_written,
                         bool dac_written) {
  if (!shown_ || DisplayLost()) return false;
  if (!memory_written && !dac_written && !stale_) return false;
  // The look recolours whole entries, so that an entry of the colours shown
  // that changes still names the pixels to draw again: an element lit or
  // put out, or entry 0 or 255, which turn every unlit segment on or off.
  uint8_t dac[kDacBytes];
  ShowLcdLook(look_, machine_dac, dac);
  const bool stale = stale_;
  // The game sets its elements' entries at every frame, mostly as they
  // were: the 768 bytes are compared, video memory only once written.
  if (!stale && std::memcmp(dac, handed_dac_, kDacBytes) == 0 &&
      (!memory_written || std::memcmp(vram, handed_vram_, kFrameBytes) == 0)) {
    return false;
  }
  stale_ = false;
  std::memcpy(handed_vram_, vram, kFrameBytes);
  std::memcpy(handed_dac_, dac, kDacBytes);
  if (!threaded_) {
    std::lock_guard<std::recursive_mutex> hold(video_);
    std::memcpy(vram_, vram, kFrameBytes);
    std::memcpy(dac_, dac, kDacBytes);
    Present(stale);
    return true;
  }
  {
    std::lock_guard<std::mutex> lock(handover_);
    std::memcpy(next_vram_, vram, kFrameBytes);
    std::memcpy(next_dac_, dac, kDacBytes);
    next_ = true;
    next_whole_ = next_whole_ || stale;
  }
  wake_.notify_one();
  return true;
}

// The presenter's thread: draws each frame it is handed, off the
// machine's thread, whose retraces and ticks never wait for the display.
void SdlDisplay::Presenter() {
  for (;;) {
    bool whole;
    {
      std::unique_lock<std::mutex> lock(handover_);
      wake_.wait(lock, [this] { return next_ || closing_; });
      if (closing_) return;
      std::memcpy(vram_, next_vram_, kFrameBytes);
      std::memcpy(dac_, next_dac_, kDacBytes);
      whole = next_whole_;
      next_ = next_whole_ = false;
      drawing_ = true;
    }
    {
      std::lock_guard<std::recursive_mutex> hold(video_);
      if (shown_ && !DisplayLost()) Present(whole);
      if (after_present_) after_present_();
    }
    {
      std::lock_guard<std::mutex> lock(handover_);
      drawing_ = false;
    }
    drawn_.notify_all();
  }
}

void SdlDisplay::Flush() {
  std::unique_lock<std::mutex> lock(handover_);
  drawn_.wait(lock, [this] { return (!next_ && !drawing_) || closing_; });
}

void SdlDisplay::Present(bool whole) {
  // The surface follows the window's real size at every present: a
  // window resized, or made fullscreen, gets a new one.
  SDL_Surface* target = Target(&whole);
  if (!target) return;
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  const SDL_PixelFormat* format = target->format;
  const PixelTarget pixels = {static_cast<uint8_t*>(target->pixels),
                              target->w,
                              target->h,
                              target->pitch,
                              {format->Rshift, format->Gshift, format->Bshift, format->Amask}};
  updated_.clear();
  for (const ScaleRect& out : frame_presenter_.Present(vram_, dac_, whole, mode_, pixels))
    updated_.push_back({out.x, out.y, out.w, out.h});
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (shadow_) {
    for (SDL_Rect rect : updated_) SDL_BlitSurface(shadow_, &rect, surface_, &rect);
  }
  if (!updated_.empty())
    SDL_UpdateWindowSurfaceRects(window_, updated_.data(), int(updated_.size()));
  presented_ = true;
}
