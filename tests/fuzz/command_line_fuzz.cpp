// The program started with any command line (words split at NUL, as no
// command line can hold one), on the headless host, quitting at once: it
// always starts, and sets the timer to 100 + N ticks a second for
// "-turbo N" by the number rule, N limited to 0..200, and to 100 otherwise.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/headless/headless.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::filesystem::copy_file(FALLDOWNS_PICTURE, EnterScratchDirectory() + "/fall.pic");
  return 0;
}

// The rate the command line asks for, read as the program's entry reads it.
static int ExpectedRate(const std::vector<std::string>& args) {
  std::string tail;
  for (const std::string& arg : args) tail += (tail.empty() ? "" : " ") + arg;
  std::vector<std::string> words;
  std::string word;
  for (const char c : tail + ' ') {
    if (uint8_t(c) > 32) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (words.size() < 2 || words[0] != "-turbo") return 100;
  return 100 + std::clamp<int32_t>(ReferenceNumber(words[1]).value_or(0), 0, 200);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += char(data[i]);
    }
  }
  std::vector<std::string> trace;
  HeadlessOptions options;
  options.args = args;
  options.script = "0.5 quit\n";
  options.seed = 1;
  options.trace = &trace;
  std::string error;
  FUZZ_CHECK(RunHeadless(options, &error) == 0);
  int divisor = -1;
  for (const std::string& line : trace) {
    const size_t at = line.find(" timer ");
    if (at != std::string::npos) {
      divisor = std::atoi(line.c_str() + at + 7);
      break;
    }
  }
  FUZZ_CHECK(divisor == 1193180 / ExpectedRate(args));
  return 0;
}
