// make_ico ICON.ico PNG...
//
// The Windows icon: the icon's PNGs, each size as it is, in one .ico file
// (Windows Vista and later read PNG images inside an .ico).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Put16(std::string& out, unsigned value) {
  out += char(value & 0xFF);
  out += char(value >> 8 & 0xFF);
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

uint32_t Big32(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: make_ico ICON.ico PNG...\n", stderr);
    return 64;
  }
  std::vector<std::string> images;
  for (int i = 2; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The signature, then the IHDR chunk with the width and height.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0) {
      std::fprintf(stderr, "make_ico: %s is not a PNG image\n", argv[i]);
      return 1;
    }
    images.push_back(std::move(bytes));
  }
  std::string out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // an icon, not a cursor
  Put16(out, unsigned(images.size()));
  uint32_t offset = uint32_t(6 + 16 * images.size());
  for (const std::string& image : images) {
    const uint32_t width = Big32(image, 16), height = Big32(image, 20);
    if (width > 256 || height > 256) {
      std::fputs("make_ico: an icon is at most 256 pixels wide and high\n", stderr);
      return 1;
    }
    out += char(width & 0xFF);  // 256 is written as 0
    out += char(height & 0xFF);
    out += char(0);  // no palette
    out += char(0);
    Put16(out, 1);   // colour planes
    Put16(out, 32);  // bits a pixel
    Put32(out, uint32_t(image.size()));
    Put32(out, offset);
    offset += uint32_t(image.size());
  }
  for (const std::string& image : images) out += image;
  std::ofstream file(argv[1], std::ios::binary);
  file << out;
  file.close();
  if (!file) {
    std::fprintf(stderr, "make_ico: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
