// LoadHighScore over a high.dat of any bytes, in a scratch directory: the
// first line (up to a carriage return, an end-of-file mark or 255
// characters) read by the number rule, limited to 16 bits.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "game/highscore.h"
#include "pc/dos.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen("high.dat", "wb");
  if (!file) std::abort();
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  DosReset("");
  HighScore = 99;
  LoadHighScore();

  std::string_view line(reinterpret_cast<const char*>(data), std::min<size_t>(size, 255));
  line = line.substr(0, line.find_first_of(std::string_view("\r\x1a", 2)));
  const int32_t expected = ReferenceNumber(line).value_or(0);
  FUZZ_CHECK(HighScore == std::clamp<int32_t>(expected, INT16_MIN, INT16_MAX));
  return 0;
}
