// The window's keys as the keyboard controller receives them.
#include "host/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/web/web_keys.h"

namespace {

std::vector<int> Bytes(const SdlKeyBytes& out) {
  return std::vector<int>(out.bytes, out.bytes + out.count);
}

struct KeyCase {
  SDL_Scancode scancode;
  std::vector<int> press;
  std::vector<int> release;
};

TEST(SdlKeys, PositionsBecomeSet1MakeAndBreakCodes) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
      {SDL_SCANCODE_E, {0x12}, {0x92}},
      {SDL_SCANCODE_S, {0x1F}, {0x9F}},
      {SDL_SCANCODE_A, {0x1E}, {0x9E}},  // the quit key's position
      {SDL_SCANCODE_Q, {0x10}, {0x90}},
      {SDL_SCANCODE_H, {0x23}, {0xA3}},
      {SDL_SCANCODE_C, {0x2E}, {0xAE}},
      {SDL_SCANCODE_F9, {0x43}, {0xC3}},
      {SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
      {SDL_SCANCODE_SPACE, {0x39}, {0xB9}},
      {SDL_SCANCODE_LEFT, {0xE0, 0x4B}, {0xE0, 0xCB}},
      {SDL_SCANCODE_RIGHT, {0xE0, 0x4D}, {0xE0, 0xCD}},
      {SDL_SCANCODE_KP_4, {0x4B}, {0xCB}},  // the keypad twin, no prefix
      {SDL_SCANCODE_KP_6, {0x4D}, {0xCD}},
      {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
      {SDL_SCANCODE_RALT, {0xE0, 0x38}, {0xE0, 0xB8}},
      {SDL_SCANCODE_DELETE, {0xE0, 0x53}, {0xE0, 0xD3}},
      {SDL_SCANCODE_LGUI, {0xE0, 0x5B}, {0xE0, 0xDB}},
      {SDL_SCANCODE_PAUSE, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
      {SDL_SCANCODE_PRINTSCREEN, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
      {SDL_SCANCODE_F13, {}, {}},  // no such key on a PC keyboard
  };
  for (const KeyCase& key : cases) {
    SdlKeyboard keyboard;
    SCOPED_TRACE(testing::Message() << "scancode " << int(key.scancode));
    const SdlKeyBytes press = keyboard.Event(key.scancode, true, false, false);
    EXPECT_EQ(Bytes(press), key.press);
    EXPECT_FALSE(press.toggle_fullscreen);
    EXPECT_EQ(Bytes(keyboard.Event(key.scancode, false, false, false)), key.release);
  }
}

TEST(SdlKeys, HeldKeyRepeatsItsMakeCodeButPauseDoesNot) {
  SdlKeyboard keyboard;
  keyboard.Event(SDL_SCANCODE_LEFT, true, false, false);
  EXPECT_EQ(Bytes(keyboard.Event(SDL_SCANCODE_LEFT, true, true, false)),
            (std::vector<int>{0xE0, 0x4B}));
  EXPECT_EQ(Bytes(keyboard.Event(SDL_SCANCODE_S, true, true, false)), std::vector<int>{0x1F});
  keyboard.Event(SDL_SCANCODE_PAUSE, true, false, false);
  EXPECT_TRUE(Bytes(keyboard.Event(SDL_SCANCODE_PAUSE, true, true, false)).empty());
}

TEST(SdlKeys, FullscreenKeysNeverReachTheGame) {
  SdlKeyboard keyboard;
  // Alt+Enter: Alt itself is an ordinary key; Enter's press, repeats and
  // release stay with the window, even when Alt is let go first.
  EXPECT_EQ(Bytes(keyboard.Event(SDL_SCANCODE_LALT, true, false, false)), std::vector<int>{0x38});
  SdlKeyBytes out = keyboard.Event(SDL_SCANCODE_RETURN, true, false, true);
  EXPECT_TRUE(out.toggle_fullscreen);
  EXPECT_EQ(out.count, 0);
  out = keyboard.Event(SDL_SCANCODE_RETURN, true, true, true);
  EXPECT_FALSE(out.toggle_fullscreen);
  EXPECT_EQ(out.count, 0);
  EXPECT_EQ(Bytes(keyboard.Event(SDL_SCANCODE_LALT, false, false, false)), std::vector<int>{0xB8});
  EXPECT_EQ(keyboard.Event(SDL_SCANCODE_RETURN, false, false, false).count, 0);

  // Enter alone is the game's again.
  EXPECT_EQ(Bytes(keyboard.Event(SDL_SCANCODE_RETURN, true, false, false)), std::vector<int>{0x1C});
  EXPECT_EQ(Bytes(keyboard.Event(SDL_SCANCODE_RETURN, false, false, false)),
            std::vector<int>{0x9C});

  // F11 with or without Alt.
  for (bool alt : {false, true}) {
    out = keyboard.Event(SDL_SCANCODE_F11, true, false, alt);
    EXPECT_TRUE(out.toggle_fullscreen);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(keyboard.Event(SDL_SCANCODE_F11, true, true, alt).count, 0);
    EXPECT_EQ(keyboard.Event(SDL_SCANCODE_F11, false, false, alt).count, 0);
  }
}

TEST(SdlKeys, EnterHeldBeforeAltStaysAGameKey) {
  // Otherwise its release would be kept back and the game would see Enter
  // held for ever.
  SdlKeyboard keyboard;
  keyboard.Event(SDL_SCANCODE_RETURN, true, false, false);
  keyboard.Event(SDL_SCANCODE_LALT, true, false, false);
  const SdlKeyBytes repeat = keyboard.Event(SDL_SCANCODE_RETURN, true, true, true);
  EXPECT_FALSE(repeat.toggle_fullscreen);
  EXPECT_EQ(Bytes(repeat), std::vector<int>{0x1C});
  EXPECT_EQ(Bytes(keyboard.Event(SDL_SCANCODE_RETURN, false, false, true)), std::vector<int>{0x9C});
}

// A key as a layout has it: where it sits (as the US key there) and the
// letter or sign it types.
struct LetterCase {
  const char* layout;
  SDL_Scancode scancode;
  SDL_Keycode key;
  int make;  // what the game's keyboard sends for that letter
};

TEST(SdlKeys, LettersGoByTheLetterTheyTypeOtherKeysByPosition) {
  const LetterCase cases[] = {
      {"us", SDL_SCANCODE_Q, SDLK_q, 0x1E},  // "[Q]uit" on every layout
      {"us", SDL_SCANCODE_A, SDLK_a, 0x10},
      {"us", SDL_SCANCODE_W, SDLK_w, 0x2C},
      {"us", SDL_SCANCODE_Z, SDLK_z, 0x11},
      {"us", SDL_SCANCODE_M, SDLK_m, 0x27},
      {"us", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0x27},
      {"us", SDL_SCANCODE_E, SDLK_e, 0x12},
      {"us", SDL_SCANCODE_H, SDLK_h, 0x23},
      {"us", SDL_SCANCODE_C, SDLK_c, 0x2E},
      {"us", SDL_SCANCODE_S, SDLK_s, 0x1F},
      {"us", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0x01},
      {"fr", SDL_SCANCODE_A, SDLK_q, 0x1E},  // as the game's own keyboard sends
      {"fr", SDL_SCANCODE_Q, SDLK_a, 0x10},
      {"fr", SDL_SCANCODE_W, SDLK_z, 0x11},
      {"fr", SDL_SCANCODE_Z, SDLK_w, 0x2C},
      {"fr", SDL_SCANCODE_SEMICOLON, SDLK_m, 0x27},
      {"fr", SDL_SCANCODE_M, SDLK_COMMA, 0x32},
      {"fr", SDL_SCANCODE_1, SDLK_AMPERSAND, 0x02},
      {"fr", SDL_SCANCODE_E, SDLK_e, 0x12},
      {"de", SDL_SCANCODE_Y, SDLK_z, 0x11},
      {"de", SDL_SCANCODE_Z, SDLK_y, 0x15},
      {"dvorak", SDL_SCANCODE_X, SDLK_q, 0x1E},
      {"dvorak", SDL_SCANCODE_D, SDLK_e, 0x12},
      {"dvorak", SDL_SCANCODE_Q, SDLK_QUOTE, 0x10},
      {"ru", SDL_SCANCODE_Q, 0x439, 0x10},  // a letter of another script: its position
  };
  for (const LetterCase& key : cases) {
    SCOPED_TRACE(testing::Message() << key.layout << " scancode " << int(key.scancode));
    SdlKeyboard keyboard(true);
    EXPECT_EQ(Bytes(keyboard.Event(key.scancode, key.key, true, false, false)),
              std::vector<int>{key.make});
    EXPECT_EQ(Bytes(keyboard.Event(key.scancode, key.key, true, true, false)),
              std::vector<int>{key.make});
    EXPECT_EQ(Bytes(keyboard.Event(key.scancode, key.key, false, false, false)),
              std::vector<int>{key.make | 0x80});
  }
}

TEST(SdlKeys, ByPositionTheLetterTypedDoesNotMatter) {
  SdlKeyboard keyboard(false);
  EXPECT_EQ(Bytes(keyboard.Event(SDL_SCANCODE_A, SDLK_q, true, false, false)),
            std::vector<int>{0x1E});
  EXPECT_EQ(Bytes(keyboard.Event(SDL_SCANCODE_Q, SDLK_q, true, false, false)),
            std::vector<int>{0x10});
  EXPECT_EQ(Bytes(keyboard.Event(SDL_SCANCODE_LEFT, SDLK_LEFT, true, false, false)),
            (std::vector<int>{0xE0, 0x4B}));
}

TEST(SdlKeys, AKeyIsLetGoWhereItWasPressed) {
  // The layout changes while Q is held: its release and repeats still go
  // to the quit key, or the game would see it held for ever.
  SdlKeyboard keyboard(true);
  EXPECT_EQ(Bytes(keyboard.Event(SDL_SCANCODE_Q, SDLK_q, true, false, false)),
            std::vector<int>{0x1E});
  EXPECT_EQ(Bytes(keyboard.Event(SDL_SCANCODE_Q, SDLK_a, true, true, false)),
            std::vector<int>{0x1E});
  EXPECT_EQ(Bytes(keyboard.Event(SDL_SCANCODE_Q, SDLK_a, false, false, false)),
            std::vector<int>{0x9E});
  // Pressed again, it types A now.
  EXPECT_EQ(Bytes(keyboard.Event(SDL_SCANCODE_Q, SDLK_a, true, false, false)),
            std::vector<int>{0x10});
  // A release whose press the window never saw goes by what it types now.
  EXPECT_EQ(Bytes(keyboard.Event(SDL_SCANCODE_E, SDLK_e, false, false, false)),
            std::vector<int>{0x92});
}

// One keyboard: the window (by SDL's scan code) and the page (by
// KeyboardEvent.code) send the same bytes for every key, and the table
// names each position and code once.
TEST(SdlKeys, TheWindowAndThePageSendTheSameForEveryKey) {
  std::set<int> positions;
  std::set<std::string> codes;
  for (int i = 0; i < kPcKeyCount; ++i) {
    const PcKey& key = kPcKeys[i];
    EXPECT_TRUE(positions.insert(key.position).second) << int(key.position);
    if (!key.code) continue;
    EXPECT_TRUE(codes.insert(key.code).second) << key.code;
    SCOPED_TRACE(key.code);
    SdlKeyboard window(false);
    WebKeyboard page(false);
    for (const bool down : {true, false}) {
      const SdlKeyBytes by_window = window.Event(SDL_Scancode(key.position), down, false, false);
      const WebKeyBytes by_page = page.Event(key.code, key.code, down, false, false, false);
      EXPECT_EQ(Bytes(by_window), Bytes(by_page)) << (down ? "press" : "release");
      EXPECT_EQ(by_window.toggle_fullscreen, by_page.toggle_fullscreen);
    }
  }
  EXPECT_GT(codes.size(), 100u) << "a PC keyboard has 101 keys and more";
}

}  // namespace
