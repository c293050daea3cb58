// How a screen shows the frame: where the picture goes in each scale mode,
// and rows of even height in the sharp look.
#include "host/frame_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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

}  // namespace
