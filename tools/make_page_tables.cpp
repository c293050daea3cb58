// make_page_tables OUT.js: the page's scripts' tables, written from the
// game's own so that they are never written again by hand: the game's keys
// with their gamepad controls and touch places (host/game_keys.h), and the
// casing's arrow buttons the fingers press (tools/picture_art.h).
#include <cstdio>

#include "host/game_keys.h"
#include "tools/picture_art.h"

namespace {

// A key with no touch place falls out of the switch to the empty string, so its entry in the
// script still has a touch field.
const char* PlaceName(TouchPlace place) {
  switch (place) {
    case TouchPlace::kCasing:
      return "casing";
    case TouchPlace::kLeft:
      return "left";
    case TouchPlace::kRight:
      return "right";
    case TouchPlace::kNone:
      break;
  }
  return "";
}

// The caller passes the separator in end: a comma when another button follows, nothing after the
// last.
void WriteButton(FILE* out, const char* name, const CasingButton& button, const char* end) {
  std::fprintf(out, "    %s: {x: %d, y: %d, w: %d, h: %d}%s\n", name, button.x, button.y,
               button.w, button.h, end);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_page_tables OUT.js\n");
    return 64;
  }
  FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// Made by the build (tools/make_page_tables) from the game's own tables.\n"
               "window.falldownsTables = {\n"
               "  // The game's keys by the script's names: the standard gamepad's button\n"
               "  // (-1 none) and stick side, and the touch screen's place and row.\n"
               "  keys: [\n");
  // The entries keep the order of kGameKeys. Names and labels are printed between single quotes
  // without escaping, so they must hold no quote, backslash or line break, or the script would not
  // parse.
  for (int i = 0; i < kGameKeyCount; ++i) {
    const GameKey& key = kGameKeys[i];
    std::fprintf(out,
                 "    {name: '%s', label: '%s', button: %d, stick: %d, touch: '%s', row: %d},\n",
                 key.name, key.label, key.pad_button, key.stick, PlaceName(key.touch),
                 key.touch_row);
  }
  // The three values fill the placeholders by position, so their order must stay press, release,
  // full.
  std::fprintf(out,
               "  ],\n"
               "  // The stick counts as pushed past press, and as let go only back within\n"
               "  // release, of full.\n"
               "  stick: {press: %d, release: %d, full: %d},\n"
               "  // The casing's arrow buttons, in picture pixels.\n"
               "  casing: {\n",
               kStickPress, kStickRelease, kStickFull);
  WriteButton(out, "Left", kLeftButton, ",");
  WriteButton(out, "Right", kRightButton, "");
  std::fprintf(out, "  },\n};\n");
  // The error flag has to be read before fclose, after which the stream may no longer be used.
  // fclose is checked as well because it writes out the remaining buffer and can fail even when
  // each earlier print seemed to succeed. Either failure gives exit status 1.
  const bool failed = std::ferror(out) != 0;
  if (std::fclose(out) != 0 || failed) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
