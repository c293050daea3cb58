/*
 * Brings a target up to date with the machine's frame: the change tracker picks the areas, the DAC
 * becomes a table of ready pixels, and the scaler draws through it. The returned list is a member,
 * overwritten by the next call.
 */
#include "host/frame_present.h"

#include <algorithm>

const std::vector<ScaleRect>& FramePresenter::Present(const uint8_t* vram, const uint8_t* dac,
                                                      bool whole, ScaleMode mode,
                                                      const PixelTarget& target) {
  drawn_.clear();
  if (whole) {
    changes_.Take(vram, dac);
  } else if (!changes_.Find(vram, dac)) {
    return drawn_;
  }
  const PixelLayout& layout = target.layout;
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    const uint8_t* entry = dac + i * 3;
    colours[i] = layout.opaque | uint32_t(WidenDac(entry[0])) << layout.red_shift |
                 uint32_t(WidenDac(entry[1])) << layout.green_shift |
                 uint32_t(WidenDac(entry[2])) << layout.blue_shift;
  }
  // The tracker compares frames and colours, not targets, so a new size, mode or buffer needs
  // `whole`.
  scaler_.Fit(target.width, target.height, mode);
  if (whole) {
    // Bars around the picture, then all of it.
    for (int y = 0; y < target.height; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(target.pixels + size_t(y) * target.pitch);
      std::fill(row, row + target.width, layout.opaque);
    }
    scaler_.Draw(vram, colours, {0, 0, kFrameWidth, kFrameHeight}, target.pixels, target.pitch);
    drawn_.push_back({0, 0, target.width, target.height});
  } else {
    for (const ScaleRect& area : changes_.areas()) {
      const ScaleRect out = scaler_.Draw(vram, colours, area, target.pixels, target.pitch);
      // Nearest on a small target can skip an area: 160 output columns sample frame columns 1, 3,
      // 5 and so on, never column 0.
      if (out.w > 0 && out.h > 0) drawn_.push_back(out);
    }
  }
  return drawn_;
}
