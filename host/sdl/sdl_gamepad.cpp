#include "host/sdl/sdl_gamepad.h"

#include <algorithm>

namespace {

// A control's bit in a pad's held set: the buttons by SDL's number, the
// stick's two sides above them.
constexpr uint32_t Button(SDL_GameControllerButton button) {
  return uint32_t(1) << button;
}
constexpr uint32_t kStickLeft = uint32_t(1) << 30;
constexpr uint32_t kStickRight = uint32_t(1) << 31;

struct PadKey {
  uint32_t controls;  // any of these holds the key down
  uint8_t make;       // its set-1 make code
  bool extended;      // sent behind 0xE0, as the grey arrow keys are
};

constexpr PadKey kKeys[] = {
    {Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) | kStickLeft, 0x4B, true},    // Left
    {Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) | kStickRight, 0x4D, true},  // Right
    {Button(SDL_CONTROLLER_BUTTON_A), 0x12, false},                        // E: an Easy game
    {Button(SDL_CONTROLLER_BUTTON_B), 0x23, false},                        // H: a Hard game
    {Button(SDL_CONTROLLER_BUTTON_Y), 0x2E, false},                        // C: the credits
    {Button(SDL_CONTROLLER_BUTTON_X), 0x1F, false},                        // S: sound
    {Button(SDL_CONTROLLER_BUTTON_START), 0x43, false},                    // F9: pause
    {Button(SDL_CONTROLLER_BUTTON_BACK), 0x01, false},                     // Esc
};

// The make or break codes of the keys whose state differs between two
// held sets.
void Changes(uint32_t before, uint32_t after, std::vector<uint8_t>* bytes) {
  for (const PadKey& key : kKeys) {
    const bool was = (before & key.controls) != 0;
    const bool is = (after & key.controls) != 0;
    if (was == is) continue;
    if (key.extended) bytes->push_back(0xE0);
    bytes->push_back(is ? key.make : uint8_t(key.make | 0x80));
  }
}

}  // namespace

SdlGamepads::~SdlGamepads() {
  for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
  if (open_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlGamepads::Open() {
  open_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  return open_;
}

uint32_t SdlGamepads::Held() const {
  uint32_t held = 0;
  for (const Pad& pad : pads_) held |= pad.held;
  return held;
}

SdlGamepads::Pad* SdlGamepads::Find(SDL_JoystickID id) {
  for (Pad& pad : pads_)
    if (pad.id == id) return &pad;
  return nullptr;
}

void SdlGamepads::Press(Pad& pad, uint32_t control, bool down) {
  if (down) {
    pad.held |= control;
  } else {
    pad.held &= ~control;
  }
}

void SdlGamepads::Event(const SDL_Event& event, std::vector<uint8_t>* bytes) {
  const uint32_t before = Held();
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // `which` is a device index here, an instance id everywhere else.
      SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
      if (!controller) return;
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
      if (Find(id)) {
        SDL_GameControllerClose(controller);  // told twice of the same pad
        return;
      }
      pads_.push_back({controller, id, 0});
      return;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      // Whatever the pad held is let go.
      const auto gone = std::find_if(pads_.begin(), pads_.end(),
                                     [&](const Pad& pad) { return pad.id == event.cdevice.which; });
      if (gone == pads_.end()) return;
      SDL_GameControllerClose(gone->controller);
      pads_.erase(gone);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Pad* pad = Find(event.cbutton.which);
      if (!pad || event.cbutton.button >= 30) return;
      Press(*pad, uint32_t(1) << event.cbutton.button, event.cbutton.state == SDL_PRESSED);
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Pad* pad = Find(event.caxis.which);
      if (!pad || event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX) return;
      const int x = event.caxis.value;
      const bool left = (pad->held & kStickLeft) != 0;
      const bool right = (pad->held & kStickRight) != 0;
      Press(*pad, kStickLeft, x < -(left ? kStickRelease : kStickPress));
      Press(*pad, kStickRight, x > (right ? kStickRelease : kStickPress));
      break;
    }
    default:
      return;
  }
  Changes(before, Held(), bytes);
}

void SdlGamepads::Sleep(bool asleep) {
  // With a pad plugged in, SDL's event wait would look at it every
  // millisecond; the machine stands still, so nothing need be looked at.
  // What changed meanwhile comes when the pads are looked at again.
  if (open_) SDL_JoystickEventState(asleep ? SDL_IGNORE : SDL_ENABLE);
}
