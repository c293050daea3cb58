// From the machine's video memory and DAC to the pixels a screen shows, as
// the window and the page both draw it: the DAC's colours widened to 8
// bits, the areas that look different from what was drawn last, and the
// scaler. The LCD look comes before (ShowLcdLook, lcd_look.h), since a host
// may compare the colours shown to tell whether anything changed at all.
#pragma once

#include <cstdint>
#include <vector>

#include "host/frame_changes.h"
#include "host/frame_scale.h"

// A DAC entry's 6-bit level widened to 8 bits, as the monitor shows it: 63
// becomes 255, and 0 stays 0.
constexpr uint8_t WidenDac(uint8_t level) {
  level &= 63;
  return uint8_t(level << 2 | level >> 4);
}

// Where a screen's 32-bit pixel holds red, green and blue, 8 bits each,
// and the bits it always sets (alpha, where it has one).
struct PixelLayout {
  int red_shift, green_shift, blue_shift;
  uint32_t opaque;
};

// A screen's pixels: width x height of 32 bits, `pitch` bytes a row.
struct PixelTarget {
  uint8_t* pixels;
  int width, height, pitch;
  PixelLayout layout;
};

class FramePresenter {
 public:
  // Draws the 320x200 frame `vram` through the 256 entries of `dac` (the
  // colours shown) into `target`, scaled as `mode` says: whole, with black
  // bars around it, or only where it looks different from the frame drawn
  // last. Returns the areas of the target drawn; none when nothing changed.
  const std::vector<ScaleRect>& Present(const uint8_t* vram, const uint8_t* dac, bool whole,
                                        ScaleMode mode, const PixelTarget& target);

 private:
  FrameScaler scaler_;
  FrameChanges changes_;
  std::vector<ScaleRect> drawn_;
};
