#include "host/sdl/sdl_gamepad.h"

#include <algorithm>

#include "host/game_keys.h"

namespace {

// A control's bit in a pad's held set: the buttons by SDL's number, the
// stick's two sides above them.
constexpr uint32_t Button(SDL_GameControllerButton button) {
  return uint32_t(1) << button;
}
constexpr uint32_t kStickLeft = uint32_t(1) << 30;
constexpr uint32_t kStickRight = uint32_t(1) << 31;

// SDL's button for the standard layout's `button` (game_keys.h).
SDL_GameControllerButton SdlButton(int button) {
  switch (button) {
    case kPadA:
      return SDL_CONTROLLER_BUTTON_A;
    case kPadB:
      return SDL_CONTROLLER_BUTTON_B;
    case kPadX:
      return SDL_CONTROLLER_BUTTON_X;
    case kPadY:
      return SDL_CONTROLLER_BUTTON_Y;
    case kPadBack:
      return SDL_CONTROLLER_BUTTON_BACK;
    case kPadStart:
      return SDL_CONTROLLER_BUTTON_START;
    case kPadLeft:
      return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    case kPadRight:
      return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
  }
  return SDL_CONTROLLER_BUTTON_INVALID;
}

// The controls that hold the game's key down.
uint32_t Controls(const GameKey& key) {
  uint32_t controls = 0;
  const SDL_GameControllerButton button = SdlButton(key.pad_button);
  if (button != SDL_CONTROLLER_BUTTON_INVALID) controls |= Button(button);
  if (key.stick < 0) controls |= kStickLeft;
  if (key.stick > 0) controls |= kStickRight;
  return controls;
}

// The make or break codes of the keys whose state differs between two
// held sets.
void Changes(uint32_t before, uint32_t after, std::vector<uint8_t>* bytes) {
  for (int i = 0; i < kGameKeyCount; ++i) {
    const GameKey& key = kGameKeys[i];
    const uint32_t controls = Controls(key);
    const bool was = (before & controls) != 0;
    const bool is = (after & controls) != 0;
    if (was == is) continue;
    if (key.key.extended) bytes->push_back(0xE0);
    bytes->push_back(is ? key.key.make : uint8_t(key.key.make | 0x80));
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
