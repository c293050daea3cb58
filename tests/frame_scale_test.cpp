// How the window shows the frame: where the picture goes in each scale
// mode, rows of even height in the sharp look, and presents that redraw
// only what changed yet leave the window as a full redraw would.
#include "host/frame_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "host/frame_changes.h"

namespace {

TEST(FitFrameTest, ThePictureSitsWhereEachModePutsIt) {
  struct Case {
    int width, height;
    ScaleMode mode;
    ScaleRect shown;
    int factor_x, factor_y;
  };
  const Case cases[] = {
      // The default window: 3 columns and 3.6 rows a pixel, from 3 and 4.
      {960, 720, ScaleMode::kSharp, {0, 0, 960, 720}, 3, 4},
      {960, 720, ScaleMode::kNearest, {0, 0, 960, 720}, 1, 1},
      {960, 720, ScaleMode::kFill, {0, 0, 960, 720}, 3, 4},
      // Wider: bars left and right; nearest keeps a whole multiple of 320.
      {1200, 720, ScaleMode::kSharp, {120, 0, 960, 720}, 3, 4},
      {1200, 720, ScaleMode::kFill, {0, 0, 1200, 720}, 4, 4},
      {1000, 800, ScaleMode::kNearest, {20, 40, 960, 720}, 1, 1},
      {1000, 800, ScaleMode::kSharp, {0, 25, 1000, 750}, 4, 4},
      // A 5:4 screen in fullscreen.
      {1280, 1024, ScaleMode::kSharp, {0, 32, 1280, 960}, 4, 5},
      {1920, 1080, ScaleMode::kSharp, {240, 0, 1440, 1080}, 5, 6},
      // Smaller than one whole multiple: the largest 4:3 that fits.
      {300, 300, ScaleMode::kNearest, {0, 37, 300, 225}, 1, 1},
      {320, 240, ScaleMode::kSharp, {0, 0, 320, 240}, 1, 2},
  };
  for (const Case& c : cases) {
    const FrameFit fit = FitFrame(c.width, c.height, c.mode);
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " mode " +
                 std::to_string(int(c.mode)));
    EXPECT_EQ(fit.shown.x, c.shown.x);
    EXPECT_EQ(fit.shown.y, c.shown.y);
    EXPECT_EQ(fit.shown.w, c.shown.w);
    EXPECT_EQ(fit.shown.h, c.shown.h);
    EXPECT_EQ(fit.factor_x, c.factor_x);
    EXPECT_EQ(fit.factor_y, c.factor_y);
  }
}

// How many output rows (or columns) each frame row shows in, counting a
// blended one by its share.
std::vector<double> Coverage(const std::vector<ScaleTap>& taps, int in) {
  std::vector<double> share(in, 0.0);
  for (const ScaleTap& tap : taps) {
    share[tap.first] += (256 - tap.weight) / 256.0;
    share[tap.second] += tap.weight / 256.0;
  }
  return share;
}

TEST(FitFrameTest, SharpRowsAreEvenAtEveryWindowSize) {
  for (ScaleMode mode : {ScaleMode::kSharp, ScaleMode::kFill}) {
    for (int width = 320; width <= 2600; width += 41) {
      for (int height = 240; height <= 1700; height += 37) {
        const FrameFit fit = FitFrame(width, height, mode);
        const ScaleRect& shown = fit.shown;
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        // Inside the window, centred, and for sharp 4:3 filling one side.
        ASSERT_GE(shown.x, 0);
        ASSERT_GE(shown.y, 0);
        ASSERT_LE(std::abs((width - shown.w) - 2 * shown.x), 1);
        ASSERT_LE(std::abs((height - shown.h) - 2 * shown.y), 1);
        if (mode == ScaleMode::kSharp) {
          ASSERT_TRUE(shown.w == width || shown.h == height);
          ASSERT_LE(std::abs(shown.w * 3 - shown.h * 4), 4);
        } else {
          ASSERT_TRUE(shown.w == width && shown.h == height);
        }
        // The first stage is the smallest whole multiple at least as large.
        ASSERT_GE(fit.factor_x * kFrameWidth, shown.w);
        ASSERT_LT((fit.factor_x - 1) * kFrameWidth, shown.w);
        ASSERT_GE(fit.factor_y * kFrameHeight, shown.h);
        ASSERT_LT((fit.factor_y - 1) * kFrameHeight, shown.h);

        const struct {
          int in, out, factor;
        } axes[] = {{kFrameWidth, shown.w, fit.factor_x}, {kFrameHeight, shown.h, fit.factor_y}};
        for (const auto& axis : axes) {
          const std::vector<ScaleTap> taps = ScaleTaps(axis.in, axis.out, axis.factor);
          // Every frame row shows equally tall, to a small part of a row.
          const double even = double(axis.out) / axis.in;
          for (double share : Coverage(taps, axis.in)) ASSERT_NEAR(share, even, 0.05);
          // Crisp: a blend only of neighbours, and at most one blended
          // output row where two frame rows meet.
          int last_blend = -1;
          for (const ScaleTap& tap : taps) {
            ASSERT_LE(tap.second - tap.first, 1);
            if (tap.weight == 0) continue;
            ASSERT_GT(tap.first, last_blend);
            last_blend = tap.first;
          }
        }
      }
    }
  }
}

TEST(FitFrameTest, NearestAt960x720GivesRowsOfThreeAndFour) {
  // Today's look, kept by FALLDOWNS_SCALE=nearest: no blend, uneven rows.
  const FrameFit fit = FitFrame(960, 720, ScaleMode::kNearest);
  const std::vector<ScaleTap> rows = ScaleTaps(kFrameHeight, fit.shown.h, 0);
  int threes = 0, fours = 0;
  for (double share : Coverage(rows, kFrameHeight)) {
    if (share == 3) ++threes;
    if (share == 4) ++fours;
  }
  EXPECT_EQ(threes, 80);
  EXPECT_EQ(fours, 120);
  for (const ScaleTap& tap : ScaleTaps(kFrameWidth, fit.shown.w, 0)) EXPECT_EQ(tap.weight, 0);
}

// A frame of blocks in a few dozen indices, as the playfield is made of
// elements.
void RandomFrame(std::mt19937& random, uint8_t* vram) {
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) vram[y * kFrameWidth + x] = uint8_t(x / 23 + y / 17 * 14);
  }
  for (int n = 0; n < 40; ++n) {
    const int x = random() % kFrameWidth, y = random() % kFrameHeight;
    vram[y * kFrameWidth + x] = uint8_t(random() % 256);
  }
}

std::vector<uint32_t> Colours(const uint8_t* dac) {
  std::vector<uint32_t> colours(256);
  for (int i = 0; i < 256; ++i) {
    colours[i] = uint32_t(dac[i * 3]) << 18 | uint32_t(dac[i * 3 + 1]) << 10 | dac[i * 3 + 2] << 2;
  }
  return colours;
}

std::vector<uint32_t> FullDraw(int width, int height, ScaleMode mode, const uint8_t* vram,
                               const uint8_t* dac) {
  FrameScaler scaler;
  scaler.Fit(width, height, mode);
  std::vector<uint32_t> pixels(size_t(width) * height, 0);
  scaler.Draw(vram, Colours(dac).data(), {0, 0, kFrameWidth, kFrameHeight},
              reinterpret_cast<uint8_t*>(pixels.data()), width * 4);
  return pixels;
}

TEST(FrameChangesTest, RedrawingOnlyTheChangesLeavesWhatAFullRedrawWould) {
  const struct {
    int width, height;
    ScaleMode mode;
  } windows[] = {{960, 720, ScaleMode::kSharp},
                 {1200, 720, ScaleMode::kNearest},
                 {1001, 703, ScaleMode::kFill},
                 {333, 250, ScaleMode::kSharp},
                 {1280, 1024, ScaleMode::kSharp}};
  for (const auto& window : windows) {
    SCOPED_TRACE(std::to_string(window.width) + "x" + std::to_string(window.height));
    std::mt19937 random(window.width);
    std::vector<uint8_t> vram(FrameChanges::kFrameBytes), dac(FrameChanges::kDacBytes);
    RandomFrame(random, vram.data());
    for (auto& level : dac) level = uint8_t(random() % 64);

    FrameChanges changes;
    changes.Take(vram.data(), dac.data());
    FrameScaler scaler;
    scaler.Fit(window.width, window.height, window.mode);
    std::vector<uint32_t> shown =
        FullDraw(window.width, window.height, window.mode, vram.data(), dac.data());
    EXPECT_FALSE(changes.Find(vram.data(), dac.data()));

    for (int step = 0; step < 30; ++step) {
      // A few DAC entries, as elements are shown and hidden; now and then
      // pixels too, as text is drawn.
      for (int n = 0; n < 1 + step % 4; ++n) {
        const int entry = random() % 256;
        dac[entry * 3 + random() % 3] = uint8_t(random() % 64);
      }
      if (step % 5 == 2) {
        const int x = random() % 300, y = random() % 180;
        for (int i = 0; i < 12; ++i) vram[(y + i) * kFrameWidth + x + i] = uint8_t(random() % 256);
      }
      if (!changes.Find(vram.data(), dac.data())) continue;
      const std::vector<uint32_t> colours = Colours(dac.data());
      for (const ScaleRect& area : changes.areas()) {
        scaler.Draw(vram.data(), colours.data(), area, reinterpret_cast<uint8_t*>(shown.data()),
                    window.width * 4);
      }
      ASSERT_EQ(shown, FullDraw(window.width, window.height, window.mode, vram.data(), dac.data()))
          << "after step " << step;
    }
  }
}

TEST(FrameChangesTest, AnEntryRedrawsOnlyWhereItsPixelsAre) {
  std::vector<uint8_t> vram(FrameChanges::kFrameBytes, 0), dac(FrameChanges::kDacBytes, 0);
  // Index 7 in two spots far apart, index 9 nowhere.
  vram[10 * kFrameWidth + 20] = 7;
  vram[12 * kFrameWidth + 25] = 7;
  FrameChanges changes;
  changes.Take(vram.data(), dac.data());

  dac[9 * 3] = 63;
  EXPECT_FALSE(changes.Find(vram.data(), dac.data()));

  dac[7 * 3 + 1] = 63;
  ASSERT_TRUE(changes.Find(vram.data(), dac.data()));
  ASSERT_EQ(changes.areas().size(), 1u);
  const ScaleRect area = changes.areas()[0];
  EXPECT_EQ(area.x, 20);
  EXPECT_EQ(area.y, 10);
  EXPECT_EQ(area.w, 6);
  EXPECT_EQ(area.h, 3);
  EXPECT_FALSE(changes.Find(vram.data(), dac.data()));

  // The picture changed: index 7 now lies elsewhere too.
  vram[150 * kFrameWidth + 300] = 7;
  ASSERT_TRUE(changes.Find(vram.data(), dac.data()));
  dac[7 * 3 + 2] = 63;
  ASSERT_TRUE(changes.Find(vram.data(), dac.data()));
  ASSERT_EQ(changes.areas().size(), 1u);
  EXPECT_EQ(changes.areas()[0].x + changes.areas()[0].w, 301);
  EXPECT_EQ(changes.areas()[0].y + changes.areas()[0].h, 151);
}

}  // namespace
