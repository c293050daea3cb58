// What a present must redraw: only the areas that changed, which leave the
// screen as a full redraw would, and only where a changed entry's pixels
// are.
#include "host/frame_changes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/frame_scale.h"

namespace {

// A frame of blocks in a few dozen indices, as the playfield is made of
// elements.
void RandomFrame(std::mt19937& random, uint8_t* vram) {
  // x / 23 runs from 0 to 13 across 320 columns, so stepping 14 for each row of blocks gives every
  // block its own index: pixel (50, 40) gets 2 + 2 * 14 = 30.
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) vram[y * kFrameWidth + x] = uint8_t(x / 23 + y / 17 * 14);
  }
  // Stray pixels of any index let an entry's pixels lie far apart, not just in one block.
  for (int n = 0; n < 40; ++n) {
    const int x = random() % kFrameWidth, y = random() % kFrameHeight;
    vram[y * kFrameWidth + x] = uint8_t(random() % 256);
  }
}

// Packs each entry as 0x00RRGGBB. A six-bit level shifted up by two turns 63 into 252, not 255,
// which is enough here as both pictures compared use the same colours.
std::vector<uint32_t> Colours(const uint8_t* dac) {
  std::vector<uint32_t> colours(256);
  for (int i = 0; i < 256; ++i) {
    colours[i] = uint32_t(dac[i * 3]) << 18 | uint32_t(dac[i * 3 + 1]) << 10 | dac[i * 3 + 2] << 2;
  }
  return colours;
}

// The picture to compare with, drawn by a fresh scaler over the whole frame.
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
    // Seeded by the width, so a failing step comes up again on the next run.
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
        // The diagonal of 12 pixels reaches at most x 299 + 11 = 310 and y 179 + 11 = 190, inside
        // the frame.
        const int x = random() % 300, y = random() % 180;
        for (int i = 0; i < 12; ++i) vram[(y + i) * kFrameWidth + x + i] = uint8_t(random() % 256);
      }
      // A new level can equal the old one, or belong to an entry that no pixel uses; then there is
      // nothing to redraw.
      if (!changes.Find(vram.data(), dac.data())) continue;
      const std::vector<uint32_t> colours = Colours(dac.data());
      // The shown picture carries over from step to step, so a pixel wrongly left out of the areas
      // keeps its stale colour and fails the comparison below.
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

  // One area must span both pixels: columns 20 to 25 and rows 10 to 12, so 6 wide and 3 high.
  dac[7 * 3 + 1] = 63;
  ASSERT_TRUE(changes.Find(vram.data(), dac.data()));
  ASSERT_EQ(changes.areas().size(), 1u);
  const ScaleRect area = changes.areas()[0];
  EXPECT_EQ(area.x, 20);
  EXPECT_EQ(area.y, 10);
  EXPECT_EQ(area.w, 6);
  EXPECT_EQ(area.h, 3);
  // Find has taken the last state as its new baseline, so asking again without Take reports no
  // change.
  EXPECT_FALSE(changes.Find(vram.data(), dac.data()));

  // The picture changed: index 7 now lies elsewhere too.
  vram[150 * kFrameWidth + 300] = 7;
  // This call uses up the picture's change, so the next one sees only the DAC's. Its area must
  // still reach the new pixel: right edge 300 + 1 = 301, bottom 150 + 1 = 151.
  ASSERT_TRUE(changes.Find(vram.data(), dac.data()));
  dac[7 * 3 + 2] = 63;
  ASSERT_TRUE(changes.Find(vram.data(), dac.data()));
  ASSERT_EQ(changes.areas().size(), 1u);
  EXPECT_EQ(changes.areas()[0].x + changes.areas()[0].w, 301);
  EXPECT_EQ(changes.areas()[0].y + changes.areas()[0].h, 151);
}

}  // namespace
