// Game controllers as keys of the keyboard the game was made for: the d-pad
// and the left stick's left and right are the arrow keys, A is E, B is H,
// Y is C, X is S, Start is F9 and Back is Esc. A key is down while any pad
// holds it by any of its controls; a pad unplugged lets go of what it held.
// Pads come and go at any time.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

class SdlGamepads {
 public:
  SdlGamepads() = default;
  SdlGamepads(const SdlGamepads&) = delete;
  SdlGamepads& operator=(const SdlGamepads&) = delete;
  ~SdlGamepads();

  // Starts SDL's game controller support. Pads already plugged in, and any
  // plugged in later, arrive as events. False, with no pads ever, where
  // SDL has none.
  bool Open();

  // A controller event: the keyboard bytes it becomes (make and break codes
  // of set 1) are appended to `bytes`. Other events change nothing.
  void Event(const SDL_Event& event, std::vector<uint8_t>* bytes);

  // While the machine stands still the pads are not looked at, so that the
  // host's wait for events costs nothing.
  void Sleep(bool asleep);

  // The pads plugged in and opened.
  size_t Count() const { return pads_.size(); }

 private:
  struct Pad {
    SDL_GameController* controller;
    SDL_JoystickID id;
    uint32_t held;  // one bit per control: SDL's buttons, the stick's sides above them
  };

  uint32_t Held() const;
  Pad* Find(SDL_JoystickID id);
  void Press(Pad& pad, uint32_t control, bool down);

  bool open_ = false;
  std::vector<Pad> pads_;
};
