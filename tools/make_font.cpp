// make_font: turns the glyph file of the video BIOS font into the bytes of
// its character table, a C++ source with Font8x16.
//   make_font font.txt font_data.cpp
// A glyph that is not exactly 16 rows of 8 '#' and '.' stops the build with
// the line it is on.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr int kRows = 16;

// Returns 1 so that main can report a fault and take its exit status in one statement.
int Fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": " << what << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_font GLYPHS.txt OUTPUT.cpp\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) return Fail(argv[1], "cannot be read");

  uint8_t table[256 * kRows] = {};
  bool drawn[256] = {};
  // row counts the rows read of the current glyph, and kRows means that none is open. Starting
  // there makes the first meaningful line a header, so code is never -1 when the table is indexed.
  int code = -1, row = kRows, number = 0;
  std::string line;
  while (std::getline(in, line)) {
    const std::string where = std::string(argv[1]) + ":" + std::to_string(++number);
    // This must come before comments are skipped, since a pixel row may itself begin with '#'.
    // Inside a glyph, a blank line or a comment is therefore an error.
    if (row < kRows) {
      if (line.size() != 8 || line.find_first_not_of("#.") != std::string::npos)
        return Fail(where, "a glyph row is 8 pixels of '#' and '.'");
      uint8_t bits = 0;
      // The leftmost pixel ends in the highest bit: "..##...." becomes 0x30.
      for (char pixel : line) bits = uint8_t(bits << 1 | (pixel == '#'));
      table[code * kRows + row++] = bits;
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string keyword, number_text;
    words >> keyword >> number_text;
    if (keyword != "glyph") return Fail(where, "expected 'glyph CODE NAME'");
    size_t used = 0;
    try {
      // Base 0 takes decimal, 0x hex and octal with a leading 0, so 65, 0x41 and 0101 are all the
      // same glyph.
      code = std::stoi(number_text, &used, 0);
    } catch (...) {
      used = 0;
    }
    // Comparing lengths refuses trailing text such as "65x". If the number is missing, both are 0
    // and code keeps its former value: -1 fails here, and an earlier glyph's code fails as drawn
    // twice.
    if (used != number_text.size() || code < 0 || code > 255)
      return Fail(where, "a glyph's code is a number from 0 to 255");
    if (drawn[code]) return Fail(where, "glyph " + number_text + " is drawn twice");
    drawn[code] = true;
    row = 0;
  }
  // Only an unfinished glyph is an error here; codes that were never drawn keep their zeroed,
  // blank rows.
  if (row < kRows) return Fail(argv[1], "the last glyph has fewer than 16 rows");

  std::ofstream out(argv[2]);
  out << "// Made by make_font from " << argv[1] << "; edit that file, not this one.\n"
      << "#include \"pc/font.h\"\n\n"
      << "constinit const uint8_t Font8x16[256 * 16] = {\n";
  for (int glyph = 0; glyph < 256; ++glyph) {
    out << "   ";
    for (int r = 0; r < kRows; ++r) {
      char byte[8];
      std::snprintf(byte, sizeof byte, " 0x%02X,", table[glyph * kRows + r]);
      out << byte;
    }
    out << "\n";
  }
  out << "};\n";
  // Closing flushes what is still buffered, so the check after it also catches a late write
  // failure.
  out.close();
  if (!out) return Fail(argv[2], "cannot be written");
  return 0;
}
