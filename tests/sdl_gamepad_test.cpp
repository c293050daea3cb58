// A gamepad as the keyboard controller receives it, driven through SDL's
// own virtual controller: SDL's game controller layer reads it as it reads
// a real pad, hot-plugging and all.
#include "host/sdl/sdl_gamepad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Drives SdlGamepads with virtual pads and compares the keyboard bytes that come out. A test plugs
// in a pad, moves a control through Button or Stick, and each of these ends in Pump, which feeds
// SDL's waiting events to pads_ and returns the bytes they made. Unplug does not pump, so the test
// must call Pump itself to see what the removal sends. sticks_ holds the handles still open, for
// TearDown to close.
class Gamepad : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    ASSERT_TRUE(pads_.Open()) << SDL_GetError();
  }
  void TearDown() override {
    for (SDL_Joystick* stick : sticks_) {
      // Looked up before closing, as the instance id is read from the open handle while detaching
      // needs the device index.
      const int index = Index(stick);
      SDL_JoystickClose(stick);
      if (index >= 0) SDL_JoystickDetachVirtual(index);
    }
    SDL_Quit();
  }

  // Plugs in a pad; the handle through which the test moves its controls.
  SDL_Joystick* Plug() {
    // As many axes and buttons as the controller enums have, so that Button and Stick can pass
    // enum values as the raw numbers.
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    EXPECT_NE(stick, nullptr) << SDL_GetError();
    sticks_.push_back(stick);
    // Hands pads_ the event of the new pad before any control moves; plugging in must send no key.
    EXPECT_EQ(Pump(), std::vector<int>{});
    return stick;
  }

  // Unplugs a pad.
  void Unplug(SDL_Joystick* stick) {
    const int index = Index(stick);
    SDL_JoystickClose(stick);
    // Taken off the list so that TearDown does not close the handle a second time.
    sticks_.erase(std::find(sticks_.begin(), sticks_.end(), stick));
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
  }

  // Device indexes shift as pads come and go, so the index is found afresh from the instance id,
  // which stays the same. Gives -1 when the pad is no longer attached.
  static int Index(SDL_Joystick* stick) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(stick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    return -1;
  }

  // The keyboard bytes of the events that have come.
  std::vector<int> Pump() {
    // Turns the virtual values set since the last call into events; without it the queue could
    // still lack them.
    SDL_JoystickUpdate();
    std::vector<uint8_t> bytes;
    SDL_Event event;
    while (SDL_PollEvent(&event)) pads_.Event(event, &bytes);
    return std::vector<int>(bytes.begin(), bytes.end());
  }

  std::vector<int> Button(SDL_Joystick* stick, SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(stick, button, down ? 1 : 0);
    return Pump();
  }

  std::vector<int> Stick(SDL_Joystick* stick, int x) {
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, Sint16(x));
    return Pump();
  }

  SdlGamepads pads_;
  std::vector<SDL_Joystick*> sticks_;
};

using Bytes = std::vector<int>;

TEST_F(Gamepad, ButtonsAreTheGamesKeys) {
  SDL_Joystick* pad = Plug();
  const struct {
    SDL_GameControllerButton button;
    // A release is the press with 0x80 added to its last byte: 0x12 becomes 0x92, and 0xE0 0x4B
    // becomes 0xE0 0xCB, the prefix unchanged.
    Bytes press, release;
  } cases[] = {
      {SDL_CONTROLLER_BUTTON_A, {0x12}, {0x92}},                       // E
      {SDL_CONTROLLER_BUTTON_B, {0x23}, {0xA3}},                       // H
      {SDL_CONTROLLER_BUTTON_Y, {0x2E}, {0xAE}},                       // C
      {SDL_CONTROLLER_BUTTON_X, {0x1F}, {0x9F}},                       // S
      {SDL_CONTROLLER_BUTTON_START, {0x43}, {0xC3}},                   // F9
      {SDL_CONTROLLER_BUTTON_BACK, {0x01}, {0x81}},                    // Esc
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {0xE0, 0x4B}, {0xE0, 0xCB}},   // Left
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {0xE0, 0x4D}, {0xE0, 0xCD}},  // Right
      {SDL_CONTROLLER_BUTTON_DPAD_UP, {}, {}},                         // nothing of the game's
      {SDL_CONTROLLER_BUTTON_GUIDE, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
    EXPECT_EQ(Button(pad, c.button, true), c.press);
    EXPECT_EQ(Button(pad, c.button, false), c.release);
  }
}

TEST_F(Gamepad, TheStickHasADeadzoneAndDoesNotChatter) {
  SDL_Joystick* pad = Plug();
  // The same 12000 sends nothing here and does not let go two lines below, so pushing takes more
  // than letting go: the key goes down somewhere above 12000, up to 20000, and comes up below
  // 12000, at 8000 at the latest.
  EXPECT_EQ(Stick(pad, 12000), Bytes{});  // within the deadzone
  EXPECT_EQ(Stick(pad, 20000), (Bytes{0xE0, 0x4D}));
  EXPECT_EQ(Stick(pad, 12000), Bytes{});  // still pushed: no chatter near the edge
  EXPECT_EQ(Stick(pad, 30000), Bytes{});
  EXPECT_EQ(Stick(pad, 8000), (Bytes{0xE0, 0xCD}));
  EXPECT_EQ(Stick(pad, -20000), (Bytes{0xE0, 0x4B}));
  // Straight across: one side let go, the other pushed.
  EXPECT_EQ(Stick(pad, 32767), (Bytes{0xE0, 0xCB, 0xE0, 0x4D}));
  EXPECT_EQ(Stick(pad, 0), (Bytes{0xE0, 0xCD}));
}

TEST_F(Gamepad, AKeyHeldTwiceIsLetGoOnlyWhenBothLetGo) {
  SDL_Joystick* one = Plug();
  SDL_Joystick* two = Plug();
  // Left gets three holders: one's d-pad, one's stick and two's d-pad. Only the first sends the
  // press and only the last to let go sends the release, whichever pad it is on.
  EXPECT_EQ(Button(one, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true), (Bytes{0xE0, 0x4B}));
  EXPECT_EQ(Stick(one, -30000), Bytes{});
  EXPECT_EQ(Button(two, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true), Bytes{});
  EXPECT_EQ(Button(one, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false), Bytes{});
  EXPECT_EQ(Stick(one, 0), Bytes{});
  EXPECT_EQ(Button(two, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false), (Bytes{0xE0, 0xCB}));
}

TEST_F(Gamepad, APadUnpluggedLetsGoAndAPadPluggedInWorks) {
  SDL_Joystick* pad = Plug();
  EXPECT_EQ(Stick(pad, 30000), (Bytes{0xE0, 0x4D}));
  EXPECT_EQ(Button(pad, SDL_CONTROLLER_BUTTON_A, true), Bytes{0x12});
  Unplug(pad);
  // The pad went with its stick and A still held, so their releases come from the removal itself;
  // otherwise the game would see both keys held on.
  EXPECT_EQ(Pump(), (Bytes{0xE0, 0xCD, 0x92}));

  // Held on the other pad, a key stays down when one pad goes.
  SDL_Joystick* one = Plug();
  SDL_Joystick* two = Plug();
  EXPECT_EQ(Button(one, SDL_CONTROLLER_BUTTON_START, true), Bytes{0x43});
  EXPECT_EQ(Button(two, SDL_CONTROLLER_BUTTON_START, true), Bytes{});
  Unplug(one);
  EXPECT_EQ(Pump(), Bytes{});
  // Two's hold outlived the other pad, so its own release is the one that sends 0xC3.
  EXPECT_EQ(Button(two, SDL_CONTROLLER_BUTTON_START, false), Bytes{0xC3});
}

TEST_F(Gamepad, AsleepThePadsAreNotLookedAt) {
  SDL_Joystick* pad = Plug();
  pads_.Sleep(true);
  // Both press and release fall within the sleep, so A is up again on waking and the B press below
  // must give 0x23 alone, with nothing of A arriving late.
  EXPECT_EQ(Button(pad, SDL_CONTROLLER_BUTTON_A, true), Bytes{});
  EXPECT_EQ(Button(pad, SDL_CONTROLLER_BUTTON_A, false), Bytes{});
  pads_.Sleep(false);
  EXPECT_EQ(Button(pad, SDL_CONTROLLER_BUTTON_B, true), Bytes{0x23});
}

}  // namespace
