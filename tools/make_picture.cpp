// make_picture PICTURE HIDDEN.png SHOWN.png
//
// Draws the playfield and writes it as the game reads it (64000 bytes of
// palette indices, no header), with two previews in the game's colours: the
// title screen's state, every element hidden, and every element shown.
#include <cstdio>
#include <string>
#include <vector>

#include "host/png.h"
#include "tools/picture_art.h"

static bool WritePicture(const std::string& path, const uint8_t* frame, std::string* error) {
  // Written beside the target and renamed, so the game never finds half a picture.
  const std::string temporary = path + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    *error = path + ": cannot create";
    return false;
  }
  const bool written = std::fwrite(frame, 1, kPictureSize, file) == size_t(kPictureSize);
  if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    *error = path + ": cannot write";
    return false;
  }
  return true;
}

static bool WritePreview(const std::string& path, const uint8_t* frame, bool elements_shown,
                         std::string* error) {
  uint8_t palette[256 * 3];
  PreviewPalette(elements_shown, palette);
  const std::vector<uint8_t> rgb = FrameToRgb(frame, palette);
  return WritePng(path, rgb.data(), kPictureWidth, kPictureHeight, error);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_picture PICTURE HIDDEN.png SHOWN.png\n");
    return 2;
  }
  std::vector<uint8_t> frame(kPictureSize);
  std::string error;
  if (!DrawPlayfield(frame.data(), &error) || !WritePicture(argv[1], frame.data(), &error) ||
      !WritePreview(argv[2], frame.data(), false, &error) ||
      !WritePreview(argv[3], frame.data(), true, &error)) {
    std::fprintf(stderr, "make_picture: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
