// How the 320x200 frame fills the window. The frame is shown at 4:3, each
// pixel 1.2 times as tall as wide, which no whole multiple can give: 200
// rows into 720 are 3.6 output rows a row. Nearest-neighbour then makes
// rows of uneven height. The sharp look first repeats every pixel a whole
// number of times, at least as large as the shown picture, so each row is
// equally tall, and then scales that smoothly down to the shown size: the
// blend touches only the one output row or column where two rows or
// columns meet, and edges stay crisp.
//
// The scaler works on any rectangle of the frame, so that a present
// redraws only what changed. The window and the page share it
// (frame_present.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 200;
// The height that 320 columns have at 4:3.
constexpr int kShownHeight = 240;

enum class ScaleMode {
  kSharp,    // whole multiple, then smooth down to the largest 4:3 picture
  kNearest,  // nearest-neighbour at 4:3, a whole multiple of 320 wide when it fits
  kFill,     // as sharp, but over the whole window, whatever its shape
};

struct ScaleRect {
  int x, y, w, h;
};

// Where the frame goes in an output of width x height pixels, and the whole
// multiples of the first stage (1 for nearest, which has none).
struct FrameFit {
  ScaleRect shown;
  int factor_x, factor_y;
};

inline FrameFit FitFrame(int width, int height, ScaleMode mode) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  ScaleRect shown = {0, 0, width, height};
  const int whole = std::min(width / kFrameWidth, height / kShownHeight);
  if (mode == ScaleMode::kNearest && whole >= 1) {
    // Today's window look: the largest whole multiple of the frame's width.
    shown.w = kFrameWidth * whole;
    shown.h = kShownHeight * whole;
  } else if (mode != ScaleMode::kFill) {
    if (int64_t(width) * 3 > int64_t(height) * 4) {
      shown.w = std::max(1, height * 4 / 3);
    } else {
      shown.h = std::max(1, width * 3 / 4);
    }
  }
  shown.x = (width - shown.w) / 2;
  shown.y = (height - shown.h) / 2;
  FrameFit fit = {shown, 1, 1};
  if (mode != ScaleMode::kNearest) {
    fit.factor_x = (shown.w + kFrameWidth - 1) / kFrameWidth;
    fit.factor_y = (shown.h + kFrameHeight - 1) / kFrameHeight;
  }
  return fit;
}

// One output column (or row): the two frame columns it is made of, and the
// weight of the second, 0 to 256. Most have weight 0: one frame pixel.
struct ScaleTap {
  int first, second;
  int weight;
};

// The taps of `out` output pixels showing `in` frame pixels. Sharp: each
// frame pixel is first repeated `factor` times; each output pixel then
// takes the first-stage pixels it covers, in proportion. Then every frame
// pixel covers the same share of the output, and only an output pixel
// across the line where two frame pixels meet is a blend.
inline std::vector<ScaleTap> ScaleTaps(int in, int out, int factor) {
  std::vector<ScaleTap> taps(out);
  if (factor <= 0) {
    // Nearest, stepping in 16.16 fixed point from the middle of the first
    // step, as SDL's own stretch does.
    const uint32_t step = (uint32_t(in) << 16) / uint32_t(out);
    uint32_t at = step / 2;
    for (int o = 0; o < out; ++o, at += step) {
      const int i = std::min(int(at >> 16), in - 1);
      taps[o] = {i, i, 0};
    }
    return taps;
  }
  // Positions on the first stage in 1/out of its pixels; a frame pixel is
  // factor * out of them, an output pixel in * factor.
  const int64_t wide = int64_t(in) * factor;
  const int64_t pixel = int64_t(factor) * out;
  for (int o = 0; o < out; ++o) {
    const int64_t start = o * wide, end = start + wide;
    const int first = int(start / pixel);
    const int last = std::min(int((end - 1) / pixel), in - 1);
    if (first == last) {
      taps[o] = {first, first, 0};
    } else {
      // An output pixel spans at most one such line while the picture is
      // at least as large as the frame.
      const int64_t line = int64_t(first + 1) * pixel;
      const int weight = int(((end - line) * 256 + wide / 2) / wide);
      taps[o] = {first, first + 1, std::clamp(weight, 0, 256)};
    }
  }
  return taps;
}

// Draws the frame through the palette into 32-bit pixels whose channels are
// bytes (any order), the shown rectangle only.
class FrameScaler {
 public:
  void Fit(int width, int height, ScaleMode mode) {
    if (width == width_ && height == height_ && mode == mode_) return;
    width_ = width;
    height_ = height;
    mode_ = mode;
    fit_ = FitFrame(width, height, mode);
    const bool nearest = mode == ScaleMode::kNearest;
    columns_ = ScaleTaps(kFrameWidth, fit_.shown.w, nearest ? 0 : fit_.factor_x);
    rows_ = ScaleTaps(kFrameHeight, fit_.shown.h, nearest ? 0 : fit_.factor_y);
    lines_.assign(size_t(kFrameHeight) * fit_.shown.w, 0);
  }

  const FrameFit& fit() const { return fit_; }

  // The output rectangle that frame rectangle `area` lands in.
  ScaleRect OutputOf(const ScaleRect& area) const {
    const auto [x0, x1] = Span(columns_, area.x, area.x + area.w);
    const auto [y0, y1] = Span(rows_, area.y, area.y + area.h);
    return {fit_.shown.x + x0, fit_.shown.y + y0, x1 - x0, y1 - y0};
  }

  // Draws the output pixels of frame rectangle `area` into `pixels` (the
  // whole output, `pitch` bytes a row). `colours` maps palette index to
  // pixel.
  ScaleRect Draw(const uint8_t* frame, const uint32_t* colours, const ScaleRect& area,
                 uint8_t* pixels, int pitch) {
    const auto [x0, x1] = Span(columns_, area.x, area.x + area.w);
    const auto [y0, y1] = Span(rows_, area.y, area.y + area.h);
    if (x0 >= x1 || y0 >= y1) return {0, 0, 0, 0};
    const int line_width = fit_.shown.w;
    // Each frame row once across, for the rows the output rows need.
    const int first_row = rows_[y0].first;
    const int last_row = rows_[y1 - 1].second;
    for (int row = first_row; row <= last_row; ++row) {
      const uint8_t* source = frame + row * kFrameWidth;
      uint32_t* line = &lines_[size_t(row) * line_width];
      for (int x = x0; x < x1; ++x) {
        const ScaleTap& tap = columns_[x];
        line[x] = Blend(colours[source[tap.first]], colours[source[tap.second]], tap.weight);
      }
    }
    // Then down, blending two such lines where rows meet.
    for (int y = y0; y < y1; ++y) {
      const ScaleTap& tap = rows_[y];
      uint32_t* out =
          reinterpret_cast<uint32_t*>(pixels + size_t(fit_.shown.y + y) * pitch) + fit_.shown.x;
      const uint32_t* upper = &lines_[size_t(tap.first) * line_width];
      if (tap.weight == 0) {
        std::memcpy(out + x0, upper + x0, size_t(x1 - x0) * 4);
        continue;
      }
      const uint32_t* lower = &lines_[size_t(tap.second) * line_width];
      for (int x = x0; x < x1; ++x) out[x] = Blend(upper[x], lower[x], tap.weight);
    }
    return {fit_.shown.x + x0, fit_.shown.y + y0, x1 - x0, y1 - y0};
  }

 private:
  static uint32_t Blend(uint32_t a, uint32_t b, int weight) {
    if (weight == 0 || a == b) return a;
    const uint32_t keep = 256 - weight;
    const uint32_t even =
        ((a & 0x00FF00FF) * keep + (b & 0x00FF00FF) * uint32_t(weight)) >> 8 & 0x00FF00FF;
    const uint32_t odd =
        ((a >> 8 & 0x00FF00FF) * keep + (b >> 8 & 0x00FF00FF) * uint32_t(weight)) & 0xFF00FF00;
    return even | odd;
  }

  // The output pixels [first, end) that use any frame pixel of [from, to).
  static std::pair<int, int> Span(const std::vector<ScaleTap>& taps, int from, int to) {
    int first = 0;
    while (first < int(taps.size()) && taps[first].second < from) ++first;
    int end = int(taps.size());
    while (end > first && taps[end - 1].first >= to) --end;
    return {first, end};
  }

  int width_ = -1, height_ = -1;
  ScaleMode mode_ = ScaleMode::kSharp;
  FrameFit fit_ = {};
  std::vector<ScaleTap> columns_, rows_;
  std::vector<uint32_t> lines_;  // each frame row scaled across
};
