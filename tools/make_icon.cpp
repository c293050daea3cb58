// make_icon WINDOW_ICON.h ICON_DIR [maskable-]SIZE...
//
// The game's icon: the hand-held itself, drawn from the playfield with a
// round in progress, at 4:3 as the game shows it, on a transparent square.
// Writes ICON_DIR/icon-SIZE.png for each size, for the desktop and the
// page, ICON_DIR/icon-maskable-SIZE.png for each maskable-SIZE (a home
// screen's, on black to the edges), and a header with the 64x64 one in
// RGBA bytes, for the window.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/elements.h"
#include "host/png.h"
#include "tools/picture_art.h"

namespace {

constexpr int kWindowIconSize = 64;

// A round as a player sees it: the catcher in the middle under a falling
// figure, two more on their way, one miss, and the score at 12.
void RoundPalette(uint8_t* palette) {
  PreviewPalette(false, palette);
  auto show = [palette](int index) {
    for (int c = 0; c < 3; ++c) palette[index * 3 + c] = 0;
  };
  show(kCatcherIndex + 2);
  show(LaneCellIndex(1, 2));
  show(LaneCellIndex(2, 3));
  show(LaneCellIndex(3, 1));
  show(kMissMarkerIndex + 1);
  show(kPlayOnlyIndex);
  const int digits[3][2] = {{kHundredsBase, 0}, {kTensBase, 1}, {kUnitsBase, 2}};
  for (const auto& [base, digit] : digits)
    for (int segment = 1; segment <= 7; ++segment)
      if (DigitSegments[digit] >> (segment - 1) & 1) show(base + segment);
}

// Outside the casing's rounded corners the picture is casing black too;
// there the icon is transparent. Those pixels are the black ones that can be
// reached from a corner of the picture.
std::vector<bool> Outside(const uint8_t* frame) {
  std::vector<bool> outside(kPictureSize, false);
  std::vector<int> todo = {0, kPictureWidth - 1, kPictureSize - kPictureWidth, kPictureSize - 1};
  while (!todo.empty()) {
    const int at = todo.back();
    todo.pop_back();
    if (outside[at] || frame[at] != kCasingBlack) continue;
    outside[at] = true;
    const int x = at % kPictureWidth, y = at / kPictureWidth;
    if (x > 0) todo.push_back(at - 1);
    if (x < kPictureWidth - 1) todo.push_back(at + 1);
    if (y > 0) todo.push_back(at - kPictureWidth);
    if (y < kPictureHeight - 1) todo.push_back(at + kPictureWidth);
  }
  return outside;
}

// The part of the source cell [i, i + 1) that the target cell [t0, t1)
// covers, in source units.
double Overlap(int i, double t0, double t1) {
  return std::fmax(0.0, std::fmin(i + 1.0, t1) - std::fmax(double(i), t0));
}

// The picture scaled down to size x 3/4 size, each icon pixel the average
// of the area it covers, weighted by coverage so that the rounded corners
// blend into the transparency without a dark fringe. Averaged as stored, not
// in linear light, so that the thin black figures stay dark when small.
std::vector<uint8_t> Icon(const std::vector<uint8_t>& rgb, const std::vector<bool>& outside,
                          int size) {
  std::vector<uint8_t> rgba(size_t(size) * size * 4, 0);
  const int height = size * 3 / 4, top = (size - height) / 2;
  const double sx = double(kPictureWidth) / size, sy = double(kPictureHeight) / height;
  for (int y = 0; y < height; ++y) {
    const double y0 = y * sy, y1 = (y + 1) * sy;
    for (int x = 0; x < size; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx;
      double sum[4] = {0, 0, 0, 0}, area = 0;
      for (int py = int(y0); py < kPictureHeight && py < y1; ++py) {
        const double wy = Overlap(py, y0, y1);
        for (int px = int(x0); px < kPictureWidth && px < x1; ++px) {
          const double w = wy * Overlap(px, x0, x1);
          const int at = py * kPictureWidth + px;
          area += w;
          if (outside[at]) continue;
          for (int c = 0; c < 3; ++c) sum[c] += w * rgb[at * 3 + c];
          sum[3] += w;
        }
      }
      uint8_t* out = &rgba[(size_t(top + y) * size + x) * 4];
      if (sum[3] == 0) continue;
      for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::lround(sum[c] / sum[3]));
      out[3] = uint8_t(std::lround(255 * sum[3] / area));
    }
  }
  return rgba;
}

// The icon for a home screen that crops it to its own shape: the picture
// within the circle every such shape keeps (80 % of the side across), on
// the page's black to the edges.
std::vector<uint8_t> MaskableIcon(const std::vector<uint8_t>& rgb, const std::vector<bool>& outside,
                                  int size) {
  // A 4:3 box within a circle 0.8 of the side across is 0.64 of it wide.
  const int inner = int(std::lround(size * 0.64 / 4)) * 4;
  const std::vector<uint8_t> picture = Icon(rgb, outside, inner);
  std::vector<uint8_t> rgba(size_t(size) * size * 4, 0);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  const int at = (size - inner) / 2;
  for (int y = 0; y < inner; ++y) {
    for (int x = 0; x < inner; ++x) {
      const uint8_t* in = &picture[(size_t(y) * inner + x) * 4];
      uint8_t* out = &rgba[(size_t(at + y) * size + at + x) * 4];
      for (int c = 0; c < 3; ++c) out[c] = uint8_t((in[c] * in[3] + 127) / 255);  // over black
    }
  }
  return rgba;
}

bool WriteHeader(const std::string& path, const std::vector<uint8_t>& rgba, std::string* error) {
  const std::string temporary = path + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "w");
  if (!file) {
    *error = path + ": cannot create";
    return false;
  }
  std::fprintf(file,
               "// Made by make_icon from the playfield: the window's icon, RGBA bytes.\n"
               "#pragma once\n\n#include <cstdint>\n\n"
               "constexpr int kWindowIconSize = %d;\n"
               "constexpr uint8_t kWindowIconPixels[%zu] = {\n",
               kWindowIconSize, rgba.size());
  for (size_t i = 0; i < rgba.size(); ++i)
    std::fprintf(file, "%s%d,%s", i % 16 == 0 ? "    " : "", rgba[i], i % 16 == 15 ? "\n" : " ");
  std::fprintf(file, "};\n");
  const bool written = !std::ferror(file);
  if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    *error = path + ": cannot write";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_icon WINDOW_ICON.h ICON_DIR [maskable-]SIZE...\n");
    return 2;
  }
  std::vector<int> sizes;
  std::vector<bool> maskable;
  for (int i = 3; i < argc; ++i) {
    const std::string word = argv[i];
    const bool masked = word.rfind("maskable-", 0) == 0;
    char* end = nullptr;
    const long size = std::strtol(argv[i] + (masked ? 9 : 0), &end, 10);
    // Multiples of 4 keep the 4:3 picture whole pixels high.
    if (*end != '\0' || size < 16 || size > 1024 || size % 4 != 0) {
      std::fprintf(stderr, "make_icon: '%s' is no icon size (16 to 1024, a multiple of 4)\n",
                   argv[i]);
      return 2;
    }
    sizes.push_back(int(size));
    maskable.push_back(masked);
  }

  std::vector<uint8_t> frame(kPictureSize);
  std::string error;
  if (!DrawPlayfield(frame.data(), &error)) {
    std::fprintf(stderr, "make_icon: %s\n", error.c_str());
    return 1;
  }
  uint8_t palette[256 * 3];
  RoundPalette(palette);
  const std::vector<uint8_t> rgb = FrameToRgb(frame.data(), palette);
  const std::vector<bool> outside = Outside(frame.data());

  bool ok = WriteHeader(argv[1], Icon(rgb, outside, kWindowIconSize), &error);
  for (size_t i = 0; ok && i < sizes.size(); ++i) {
    const std::string path = std::string(argv[2]) + (maskable[i] ? "/icon-maskable-" : "/icon-") +
                             std::to_string(sizes[i]) + ".png";
    const std::vector<uint8_t> icon =
        maskable[i] ? MaskableIcon(rgb, outside, sizes[i]) : Icon(rgb, outside, sizes[i]);
    ok = WritePngRgba(path, icon.data(), sizes[i], sizes[i], &error);
  }
  if (!ok) {
    std::fprintf(stderr, "make_icon: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
