// What a present must redraw: the areas of the frame that look different
// from what the window shows. In play the game changes only DAC entries,
// each of which colours one element's pixels, so a frame is mostly a few
// small areas. The window and the page share it (frame_present.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "host/frame_scale.h"

class FrameChanges {
 public:
  static constexpr int kFrameBytes = kFrameWidth * kFrameHeight;
  static constexpr int kDacBytes = 256 * 3;
  // Past this many separate areas they are redrawn as their union.
  static constexpr size_t kMaxAreas = 16;

  // The window now shows this frame, whole.
  void Take(const uint8_t* vram, const uint8_t* dac) {
    std::memcpy(vram_, vram, kFrameBytes);
    std::memcpy(dac_, dac, kDacBytes);
    boxes_valid_ = false;
    areas_.clear();
  }

  // Finds the areas in which the frame differs from the one shown, and
  // takes it as shown. False when nothing differs.
  bool Find(const uint8_t* vram, const uint8_t* dac) {
    areas_.clear();
    // The pixels written since.
    int top = kFrameHeight, bottom = -1, left = kFrameWidth, right = -1;
    for (int y = 0; y < kFrameHeight; ++y) {
      const uint8_t* now = vram + y * kFrameWidth;
      const uint8_t* was = vram_ + y * kFrameWidth;
      if (std::memcmp(now, was, kFrameWidth) == 0) continue;
      top = std::min(top, y);
      bottom = y;
      int x0 = 0, x1 = kFrameWidth - 1;
      while (now[x0] == was[x0]) ++x0;
      while (now[x1] == was[x1]) --x1;
      left = std::min(left, x0);
      right = std::max(right, x1);
    }
    if (bottom >= 0) {
      Add({left, top, right - left + 1, bottom - top + 1});
      std::memcpy(vram_, vram, kFrameBytes);
      boxes_valid_ = false;
    }
    // The pixels of every DAC entry written since. A pixel that changed
    // with it is in the area above; every other one holds the same index
    // in both frames, so the new frame's boxes are enough.
    if (std::memcmp(dac, dac_, kDacBytes) != 0) {
      if (!boxes_valid_) FindBoxes();
      for (int i = 0; i < 256; ++i) {
        if (std::memcmp(dac + i * 3, dac_ + i * 3, 3) != 0 && boxes_[i].w > 0) Add(boxes_[i]);
      }
      std::memcpy(dac_, dac, kDacBytes);
    }
    return !areas_.empty();
  }

  const std::vector<ScaleRect>& areas() const { return areas_; }

 private:
  static bool Touch(const ScaleRect& a, const ScaleRect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
  }

  static ScaleRect Union(const ScaleRect& a, const ScaleRect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
  }

  // Each palette index's bounding box in the frame; worked out again only
  // after the frame changed, which in play is seldom.
  void FindBoxes() {
    int x0[256], y0[256], x1[256], y1[256];
    std::fill(std::begin(x0), std::end(x0), kFrameWidth);
    std::fill(std::begin(y0), std::end(y0), kFrameHeight);
    std::fill(std::begin(x1), std::end(x1), -1);
    std::fill(std::begin(y1), std::end(y1), -1);
    for (int y = 0; y < kFrameHeight; ++y) {
      const uint8_t* row = vram_ + y * kFrameWidth;
      for (int x = 0; x < kFrameWidth; ++x) {
        const int i = row[x];
        x0[i] = std::min(x0[i], x);
        x1[i] = std::max(x1[i], x);
        y0[i] = std::min(y0[i], y);
        y1[i] = y;
      }
    }
    for (int i = 0; i < 256; ++i) {
      boxes_[i] = x1[i] < 0 ? ScaleRect{0, 0, 0, 0}
                            : ScaleRect{x0[i], y0[i], x1[i] - x0[i] + 1, y1[i] - y0[i] + 1};
    }
    boxes_valid_ = true;
  }

  // Joins an area to those it touches; too many become one.
  void Add(ScaleRect area) {
    for (;;) {
      auto touching = std::find_if(areas_.begin(), areas_.end(),
                                   [&](const ScaleRect& other) { return Touch(area, other); });
      if (touching == areas_.end()) break;
      area = Union(area, *touching);
      areas_.erase(touching);
    }
    areas_.push_back(area);
    if (areas_.size() > kMaxAreas) {
      ScaleRect all = areas_[0];
      for (const ScaleRect& other : areas_) all = Union(all, other);
      areas_.assign(1, all);
    }
  }

  uint8_t vram_[kFrameBytes] = {};
  uint8_t dac_[kDacBytes] = {};
  ScaleRect boxes_[256] = {};
  bool boxes_valid_ = false;
  std::vector<ScaleRect> areas_;
};
