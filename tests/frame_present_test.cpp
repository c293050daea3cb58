// The one way from video memory and DAC to a screen's pixels: the DAC's
// levels widened as the monitor shows them, each screen's byte order, and
// presents of only what changed that leave the screen as whole ones would.
#include "host/frame_present.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "host/png.h"

namespace {

constexpr int kPixels = 320 * 200;

TEST(FramePresentTest, SixBitLevelsWidenToTheFullEightBits) {
  const struct {
    uint8_t six, eight;
  } cases[] = {{0, 0}, {1, 4}, {31, 125}, {32, 130}, {62, 251}, {63, 255}, {64 + 63, 255}};
  for (const auto& c : cases) EXPECT_EQ(WidenDac(c.six), c.eight) << int(c.six);
  // A shot widens the same way.
  std::vector<uint8_t> frame(kPixels, 7), dac(768, 0);
  dac[7 * 3] = 63, dac[7 * 3 + 1] = 32, dac[7 * 3 + 2] = 1;
  const std::vector<uint8_t> rgb = FrameToRgb(frame.data(), dac.data());
  EXPECT_EQ((std::vector<int>{rgb[0], rgb[1], rgb[2]}), (std::vector<int>{255, 130, 4}));
}

struct Screen {
  int width, height;
  PixelLayout layout;
  std::vector<uint32_t> pixels;
  PixelTarget Target() {
    return {reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 4, layout};
  }
};

TEST(FramePresentTest, ChangedAreasLeaveTheScreenAsAWholePresentWould) {
  const PixelLayout layouts[] = {{16, 8, 0, 0}, {0, 8, 16, 0xFF000000}};
  for (const PixelLayout& layout : layouts) {
    for (const ScaleMode mode : {ScaleMode::kSharp, ScaleMode::kNearest, ScaleMode::kFill}) {
      SCOPED_TRACE(testing::Message() << "red at " << layout.red_shift << ", mode " << int(mode));
      std::mt19937 random(5);
      std::vector<uint8_t> vram(kPixels), dac(768);
      for (uint8_t& p : vram) p = uint8_t(random() % 8);
      for (uint8_t& d : dac) d = uint8_t(random() % 64);
      Screen partly = {701, 533, layout, std::vector<uint32_t>(701 * 533, 0x12345678)};
      Screen wholly = partly;
      FramePresenter by_change, by_whole;
      EXPECT_EQ(by_change.Present(vram.data(), dac.data(), true, mode, partly.Target()).size(), 1u);
      for (int step = 0; step < 6; ++step) {
        // A few pixels redrawn and a DAC entry changed, as the game does.
        for (int i = 0; i < 20; ++i) vram[random() % kPixels] = uint8_t(random() % 8);
        dac[(random() % 8) * 3 + random() % 3] = uint8_t(random() % 64);
        const auto& drawn =
            by_change.Present(vram.data(), dac.data(), false, mode, partly.Target());
        EXPECT_FALSE(drawn.empty());
        by_whole.Present(vram.data(), dac.data(), true, mode, wholly.Target());
        ASSERT_EQ(partly.pixels, wholly.pixels) << "step " << step;
      }
      // The same frame again: nothing to draw.
      EXPECT_TRUE(by_change.Present(vram.data(), dac.data(), false, mode, partly.Target()).empty());
      // Bars are black, in the screen's own order; fill leaves none.
      if (mode != ScaleMode::kFill) {
        EXPECT_EQ(wholly.pixels[0], layout.opaque);
      }
    }
  }
}

}  // namespace
