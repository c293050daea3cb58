// The LCD looks a player may choose: the setting, the ghost look's unlit
// segments (only the pixels of elements put out during a game, in a shade
// of the ground), the window redrawing what the look changes, and shots
// that show the look while the game's own frame stays as designed.
#include "host/lcd_look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "falldowns_run.h"
#include "host/frame_changes.h"
#include "host/frame_scale.h"
#include "host/headless/headless.h"
#include "host/png.h"
#include "scratch.h"

namespace {

constexpr int kFramePixels = 320 * 200;
constexpr int kGround = 50;  // the background's grey, of 63
constexpr int kShade = 44;   // an unlit segment on it

TEST(LcdLookTest, TheShadeIsAFaintDarkeningOfTheGround) {
  const struct {
    uint8_t ground[3], shade[3];
  } cases[] = {
      {{50, 50, 50}, {44, 44, 44}},
      {{0, 0, 0}, {0, 0, 0}},  // on black nothing can be darker
      {{63, 32, 8}, {55, 28, 7}},
      {{114, 50, 50}, {44, 44, 44}},  // the DAC's six bits only
  };
  for (const auto& c : cases) {
    uint8_t shade[3];
    LcdUnlitShade(c.ground, shade);
    EXPECT_EQ(std::vector<uint8_t>(shade, shade + 3), std::vector<uint8_t>(c.shade, c.shade + 3))
        << int(c.ground[0]) << "," << int(c.ground[1]) << "," << int(c.ground[2]);
  }
}

// The palette as the game sets it in a round: fixed colours, texts' reds,
// every element put out and element 255 lit.
std::vector<uint8_t> RoundDac() {
  std::vector<uint8_t> dac(256 * 3, 0);
  auto set = [&](int index, int r, int g, int b) {
    dac[index * 3] = uint8_t(r), dac[index * 3 + 1] = uint8_t(g), dac[index * 3 + 2] = uint8_t(b);
  };
  set(0, kGround, kGround, kGround);
  for (int i = 1; i <= 100; ++i) set(i, kGround, kGround, kGround);
  set(200, 0, 35, 0);
  set(201, 63, 32, 0);
  set(202, 0, 25, 63);
  for (int i = 220; i <= 240; ++i) set(i, 2 * (i - 210), 0, 0);
  return dac;
}

// A frame with one pixel of each index, in index order.
std::vector<uint8_t> EveryIndexFrame() {
  std::vector<uint8_t> frame(kFramePixels, 0);
  for (int i = 0; i < 256; ++i) frame[i] = uint8_t(i);
  return frame;
}

// The indices 1..100 but those given.
std::vector<int> ElementsBut(std::vector<int> left) {
  std::vector<int> indices;
  for (int i = 1; i <= 100; ++i)
    if (std::find(left.begin(), left.end(), i) == left.end()) indices.push_back(i);
  return indices;
}

uint8_t Widened(int level) {
  return uint8_t(level << 2 | level >> 4);
}

TEST(LcdLookTest, GhostDarkensOnlyTheUnlitSegmentsOfAGame) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> entries;  // index, grey level
    std::vector<int> darkened;
    int shade;
  };
  const Case cases[] = {
      {"a round: every element unlit", {}, ElementsBut({}), kShade},
      {"lit elements stay black", {{1, 0}, {13, 0}, {67, 0}}, ElementsBut({1, 13, 67}), kShade},
      {"an element in neither colour stays", {{45, 20}}, ElementsBut({45}), kShade},
      {"element 255 unlit, as on the title", {{255, kGround}}, {}, 0},
      {"element 255 in another colour", {{255, 10}}, {}, 0},
      // Entry 0 is the ground: elements still in the old grey are no
      // longer unlit, those in the new one are, in its own shade.
      {"entry 0 changed", {{0, 40}, {1, 40}, {2, 40}}, {1, 2}, 35},
  };
  const std::vector<uint8_t> frame = EveryIndexFrame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> dac = RoundDac();
    for (const auto& [index, level] : c.entries) std::memset(&dac[index * 3], level, 3);
    const std::vector<uint8_t> plain = FrameToRgb(frame.data(), dac.data());
    uint8_t shown[256 * 3];
    ShowLcdLook(LcdLook::kPlain, dac.data(), shown);
    EXPECT_EQ(FrameToRgb(frame.data(), shown), plain);

    ShowLcdLook(LcdLook::kGhost, dac.data(), shown);
    const std::vector<uint8_t> ghost = FrameToRgb(frame.data(), shown);
    std::vector<int> darkened;
    for (int p = 0; p < kFramePixels; ++p) {
      if (std::memcmp(&ghost[p * 3], &plain[p * 3], 3) == 0) continue;
      darkened.push_back(frame[p]);
      const uint8_t want = Widened(c.shade);
      EXPECT_EQ(std::vector<uint8_t>(&ghost[p * 3], &ghost[p * 3 + 3]),
                std::vector<uint8_t>(3, want))
          << "index " << int(frame[p]);
    }
    EXPECT_EQ(darkened, c.darkened);
  }
}

// The frame through `dac` as the window's pixels; FrameScaler takes any
// channel order.
std::vector<uint32_t> Colours(const uint8_t* dac) {
  std::vector<uint32_t> colours(256);
  for (int i = 0; i < 256; ++i)
    colours[i] = uint32_t(Widened(dac[i * 3])) << 16 | uint32_t(Widened(dac[i * 3 + 1])) << 8 |
                 Widened(dac[i * 3 + 2]);
  return colours;
}

TEST(LcdLookTest, TheWindowRedrawsEveryPixelTheLookChanges) {
  // The window's redraw keeps to the entries whose colours changed; the
  // look changes the colours of every unlit segment at once when entry 0
  // or 255 changes. Redrawn area by area, the window must come out as
  // drawn whole.
  const std::string picture = ReadFile(FALLDOWNS_PICTURE);
  ASSERT_EQ(picture.size(), size_t(kFramePixels));
  std::vector<uint8_t> vram(picture.begin(), picture.end());
  constexpr int kWidth = 960, kHeight = 720;
  FrameScaler scaler;
  scaler.Fit(kWidth, kHeight, ScaleMode::kSharp);
  auto draw = [&](const uint8_t* dac, const ScaleRect& area, std::vector<uint32_t>* pixels) {
    scaler.Draw(vram.data(), Colours(dac).data(), area, reinterpret_cast<uint8_t*>(pixels->data()),
                kWidth * 4);
  };

  std::vector<uint8_t> dac = RoundDac();
  std::memset(&dac[255 * 3], kGround, 3);  // the title
  uint8_t shown[256 * 3];
  ShowLcdLook(LcdLook::kGhost, dac.data(), shown);
  FrameChanges changes;
  changes.Take(vram.data(), shown);
  std::vector<uint32_t> window(size_t(kWidth) * kHeight, 0);
  draw(shown, {0, 0, kFrameWidth, kFrameHeight}, &window);

  const struct {
    const char* what;
    std::vector<std::pair<int, int>> entries;  // index, grey level
  } steps[] = {
      {"a game begins: 255 lit", {{255, 0}}},
      {"the catcher moves", {{2, 0}}},
      {"and on", {{2, kGround}, {3, 0}}},
      {"a figure and a digit's segments", {{11, 0}, {81, 0}, {82, 0}}},
      {"the ground's colour changes", {{0, 40}}},
      {"the elements follow it", {{1, 40}, {2, 40}}},
      {"the title: 255 unlit", {{255, 40}}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    for (const auto& [index, level] : step.entries) std::memset(&dac[index * 3], level, 3);
    ShowLcdLook(LcdLook::kGhost, dac.data(), shown);
    ASSERT_TRUE(changes.Find(vram.data(), shown)) << "nothing redrawn";
    for (const ScaleRect& area : changes.areas()) draw(shown, area, &window);
    std::vector<uint32_t> whole(window.size(), 0);
    draw(shown, {0, 0, kFrameWidth, kFrameHeight}, &whole);
    ASSERT_EQ(window, whole);
  }
}

// What a headless game shows at two moments, the title and a round, with
// shots taken then in `look`.
struct Shots {
  std::vector<uint8_t> vram[2], dac[2];  // the game's own frame
  std::vector<uint8_t> rgb[2];           // the shot
  std::string png[2];                    // its file
};

Shots ShootTitleAndRound(LcdLook look) {
  Shots shots;
  Scratch scratch(Scratch::kWithPicture, Scratch::kEnter);
  HeadlessOptions options;
  options.seed = 3;
  options.idle_limit = 30;
  options.lcd = look;
  options.script = "1.5 press E\n";
  int taken = 0;
  options.player = [&](const Screen& screen, HeadlessHost& host) {
    const double at[] = {1.0, 6.0};
    if (taken == 2 || double(screen.time) / kMachineHz < at[taken]) return;
    const std::string name = "shot" + std::to_string(taken) + ".png";
    std::string error;
    EXPECT_TRUE(host.Shot(name, &error)) << error;
    shots.vram[taken].assign(screen.vram, screen.vram + kFramePixels);
    shots.dac[taken].assign(screen.dac, screen.dac + 768);
    int width, height;
    EXPECT_TRUE(ReadPng(name, &shots.rgb[taken], &width, &height, &error)) << error;
    shots.png[taken] = ReadFile(name);
    if (++taken == 2) host.Quit();
  };
  std::string error;
  EXPECT_EQ(RunHeadless(options, &error), 0) << error;
  EXPECT_EQ(taken, 2);
  return shots;
}

TEST(LcdLookTest, AShotShowsTheLookAndTheGameKeepsItsOwnFrame) {
  const Shots plain = ShootTitleAndRound(LcdLook::kPlain);
  const Shots ghost = ShootTitleAndRound(LcdLook::kGhost);
  for (int s = 0; s < 2; ++s) {
    ASSERT_EQ(plain.rgb[s].size(), size_t(kFramePixels) * 3);
    ASSERT_EQ(ghost.rgb[s].size(), size_t(kFramePixels) * 3);
    // The plain look is the DAC's colours, as a shot always was; the game
    // plays the same, and draws the same, in either look.
    EXPECT_EQ(plain.rgb[s], FrameToRgb(plain.vram[s].data(), plain.dac[s].data()));
    EXPECT_EQ(ghost.vram[s], plain.vram[s]);
    EXPECT_EQ(ghost.dac[s], plain.dac[s]);
  }
  EXPECT_TRUE(ghost.png[0] == plain.png[0]) << "the title does not stay calm";

  // In the round exactly the unlit segments are darker.
  const uint8_t* dac = plain.dac[1].data();
  ASSERT_EQ(std::vector<uint8_t>(dac + 255 * 3, dac + 256 * 3), std::vector<uint8_t>(3, 0))
      << "not in a round";
  int unlit = 0, lit = 0;
  for (int p = 0; p < kFramePixels; ++p) {
    const int index = plain.vram[1][p];
    const bool element = index >= 1 && index <= 100;
    const bool dark = element && std::memcmp(dac + index * 3, dac, 3) == 0;
    const uint8_t want = Widened(kShade);
    if (dark) {
      ++unlit;
      EXPECT_EQ(std::vector<uint8_t>(&ghost.rgb[1][p * 3], &ghost.rgb[1][p * 3 + 3]),
                std::vector<uint8_t>(3, want))
          << "pixel " << p;
    } else {
      lit += element;
      ASSERT_EQ(std::memcmp(&ghost.rgb[1][p * 3], &plain.rgb[1][p * 3], 3), 0) << "pixel " << p;
    }
  }
  EXPECT_GT(unlit, 1000);
  EXPECT_GT(lit, 0) << "no element lit: the catcher, the score";
}

TEST(LcdLookTest, TheProgramTakesTheLookFromItsSetting) {
  Scratch scratch;
  const std::string script = "1 shot title.png\n1.5 press E\n6 shot round.png\n6.1 quit\n";
  std::string title[2], round[2];
  const char* looks[2] = {nullptr, "ghost"};
  for (int i = 0; i < 2; ++i) {
    falldowns_run::Run run;
    run.script = script;
    run.env = {{"FALLDOWNS_LCD", looks[i] ? std::optional<std::string>(looks[i]) : std::nullopt}};
    const falldowns_run::Result result = falldowns_run::RunFalldowns(scratch.dir(), run);
    ASSERT_EQ(result.code, 0) << result.err;
    title[i] = ReadFile(scratch.dir() / "title.png");
    round[i] = ReadFile(scratch.dir() / "round.png");
  }
  ASSERT_FALSE(title[0].empty());
  EXPECT_TRUE(title[1] == title[0]) << "the title does not stay calm";
  std::vector<uint8_t> rgb[2];
  for (int i = 0; i < 2; ++i) {
    const std::string name = (scratch.dir() / ("round" + std::to_string(i) + ".png")).string();
    WriteFile(name, round[i]);
    int width, height;
    std::string error;
    ASSERT_TRUE(ReadPng(name, &rgb[i], &width, &height, &error)) << error;
  }
  // In a round the frame is the picture, where only elements change colour.
  const std::string picture = ReadFile(FALLDOWNS_PICTURE);
  int darker = 0;
  for (int p = 0; p < kFramePixels; ++p) {
    if (std::memcmp(&rgb[0][p * 3], &rgb[1][p * 3], 3) == 0) continue;
    const int index = uint8_t(picture[p]);
    ASSERT_TRUE(index >= 1 && index <= 100) << "pixel " << p << " of index " << index;
    ++darker;
  }
  EXPECT_GT(darker, 1000);
}

}  // namespace
