// The page's keys as the keyboard controller receives them.
#include "host/web/web_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless/headless.h"

namespace {

std::vector<int> Bytes(const WebKeyBytes& out) {
  return std::vector<int>(out.bytes, out.bytes + out.count);
}

struct KeyCase {
  const char* code;
  const char* key;
  std::vector<int> press;
  std::vector<int> release;
  bool taken;
};

TEST(WebKeys, KeysBecomeSet1BytesLettersByTheLetterTheyType) {
  const KeyCase cases[] = {
      {"Escape", "Escape", {0x01}, {0x81}, true},
      {"KeyE", "e", {0x12}, {0x92}, true},
      {"KeyE", "E", {0x12}, {0x92}, true},            // with Shift
      {"KeyQ", "q", {0x1E}, {0x9E}, true},            // the quit key on a US keyboard...
      {"KeyA", "q", {0x1E}, {0x9E}, true},            // ...and on a French one
      {"KeyA", "a", {0x10}, {0x90}, false},           // A sits where a US Q does
      {"KeyW", "w", {0x2C}, {0xAC}, false},           // W and Z change places
      {"KeyZ", "z", {0x11}, {0x91}, false},           //
      {"KeyM", "m", {0x27}, {0xA7}, false},           // M right of L
      {"Semicolon", "m", {0x27}, {0xA7}, false},      // a French M
      {"Digit2", "\xC3\xA9", {0x03}, {0x83}, false},  // no letter a to z: by position
      {"KeyS", "\xC3\x9F", {0x1F}, {0x9F}, true},     // nor is a German sharp s
      {"F9", "F9", {0x43}, {0xC3}, true},
      {"ArrowLeft", "ArrowLeft", {0xE0, 0x4B}, {0xE0, 0xCB}, true},
      {"ArrowRight", "ArrowRight", {0xE0, 0x4D}, {0xE0, 0xCD}, true},
      {"Numpad4", "4", {0x4B}, {0xCB}, true},  // the keypad twin, no prefix: still Left
      {"ArrowUp", "ArrowUp", {0xE0, 0x48}, {0xE0, 0xC8}, false},
      {"NumpadEnter", "Enter", {0xE0, 0x1C}, {0xE0, 0x9C}, false},
      {"ControlRight", "Control", {0xE0, 0x1D}, {0xE0, 0x9D}, false},
      {"Space", " ", {0x39}, {0xB9}, false},
      {"KeyR", "r", {0x13}, {0x93}, false},
      {"Pause", "Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}, false},
      {"PrintScreen", "PrintScreen", {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}, false},
      {"F13", "F13", {}, {}, false},  // no such key on a PC keyboard
      {"", "Unidentified", {}, {}, false},
  };
  for (const KeyCase& key : cases) {
    SCOPED_TRACE(testing::Message() << key.code << " typing " << key.key);
    WebKeyboard keyboard;
    const WebKeyBytes press = keyboard.Event(key.code, key.key, true, false, false, false);
    EXPECT_EQ(Bytes(press), key.press);
    EXPECT_EQ(press.taken, key.taken);
    EXPECT_FALSE(press.toggle_fullscreen);
    EXPECT_EQ(Bytes(keyboard.Event(key.code, key.key, false, false, false, false)), key.release);
  }
}

TEST(WebKeys, ByPositionLettersAreUsKeys) {
  WebKeyboard keyboard(false);
  EXPECT_EQ(Bytes(keyboard.Event("KeyQ", "q", true, false, false, false)), std::vector<int>{0x10});
  EXPECT_EQ(Bytes(keyboard.Event("KeyA", "q", true, false, false, false)), std::vector<int>{0x1E});
}

TEST(WebKeys, KeyIsLetGoWhereItWasPressedAndRepeatsThere) {
  WebKeyboard keyboard;
  EXPECT_EQ(Bytes(keyboard.Event("KeyQ", "q", true, false, false, false)), std::vector<int>{0x1E});
  // The layout changes while the key is held.
  EXPECT_EQ(Bytes(keyboard.Event("KeyQ", "a", true, true, false, false)), std::vector<int>{0x1E});
  EXPECT_EQ(Bytes(keyboard.Event("KeyQ", "a", false, false, false, false)), std::vector<int>{0x9E});
  // Pressed anew, it goes by the new letter.
  EXPECT_EQ(Bytes(keyboard.Event("KeyQ", "a", true, false, false, false)), std::vector<int>{0x10});
}

TEST(WebKeys, FullscreenKeysAreThePagesAndShortcutsTheBrowsers) {
  WebKeyboard keyboard;
  for (const bool alt : {false, true}) {
    const char* code = alt ? "Enter" : "F11";
    SCOPED_TRACE(code);
    const WebKeyBytes press = keyboard.Event(code, code, true, false, alt, false);
    EXPECT_TRUE(press.toggle_fullscreen);
    EXPECT_TRUE(press.taken);
    EXPECT_EQ(press.count, 0);
    const WebKeyBytes repeat = keyboard.Event(code, code, true, true, alt, false);
    EXPECT_FALSE(repeat.toggle_fullscreen);
    EXPECT_EQ(repeat.count, 0);
    // Alt may be let go first: the release is still the page's.
    const WebKeyBytes release = keyboard.Event(code, code, false, false, false, false);
    EXPECT_EQ(release.count, 0);
    EXPECT_TRUE(release.taken);
  }
  EXPECT_EQ(Bytes(keyboard.Event("Enter", "Enter", true, false, false, false)),
            std::vector<int>{0x1C});

  // Ctrl+E, Alt+Left: the game still hears the keys, the browser acts on them.
  const WebKeyBytes ctrl_e = keyboard.Event("KeyE", "e", true, false, false, true);
  EXPECT_EQ(Bytes(ctrl_e), std::vector<int>{0x12});
  EXPECT_FALSE(ctrl_e.taken);
  const WebKeyBytes alt_left = keyboard.Event("ArrowLeft", "ArrowLeft", true, false, true, false);
  EXPECT_EQ(Bytes(alt_left), (std::vector<int>{0xE0, 0x4B}));
  EXPECT_FALSE(alt_left.taken);
}

TEST(WebKeys, LosingTheKeyboardLetsGoOfWhatIsHeld) {
  WebKeyboard keyboard;
  keyboard.Event("ArrowLeft", "ArrowLeft", true, false, false, false);
  keyboard.Event("KeyQ", "q", true, false, false, false);
  keyboard.Event("KeyE", "e", true, false, false, false);
  keyboard.Event("KeyE", "e", false, false, false, false);
  keyboard.Event("F11", "F11", true, false, false, false);  // the page's own
  std::vector<int> sent;
  keyboard.ReleaseAll([&](const WebKeyBytes& out) {
    const std::vector<int> bytes = Bytes(out);
    sent.insert(sent.end(), bytes.begin(), bytes.end());
  });
  EXPECT_EQ(sent, (std::vector<int>{0x9E, 0xE0, 0xCB}));
  // Their late releases send nothing more; the keys work as before.
  keyboard.ReleaseAll([&](const WebKeyBytes&) { ADD_FAILURE() << "released twice"; });
  EXPECT_EQ(Bytes(keyboard.Event("F11", "F11", false, false, false, false)), std::vector<int>{});
  EXPECT_EQ(Bytes(keyboard.Event("KeyQ", "q", true, false, false, false)), std::vector<int>{0x1E});
}

// The page's other ways in name keys as the headless host's script does.
TEST(WebKeys, NamesAreTheScriptsNames) {
  const char* names[] = {"Esc",  "E",         "H",  "C",    "S",     "A",     "Q",   "F9",
                         "Left", "Right",     "Up", "Down", "Space", "Enter", "esc", "left",
                         "Tab",  "Backspace", "F1", "F12",  "z",     "M",     "0",   "7"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const auto expected = KeyFromName(name);
    ASSERT_TRUE(expected.has_value());
    const PcKey* key = PcKeyAt(WebNamedKeyPosition(name));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->make, expected->make);
    EXPECT_EQ(key->extended, expected->extended);
  }
  for (const char* name : {"", "F13", "F0", "F01", "Foo", "Escape", "0x1E", "LeftLeftLeftLeftLeft"})
    EXPECT_EQ(WebNamedKeyPosition(name), kPositionNone) << name;
}

}  // namespace
