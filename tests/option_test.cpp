// The one command-line option, "-turbo N", and the number texts it takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "falldowns_run.h"
#include "game/main.h"

namespace {

using falldowns_run::RunFalldowns;

TEST(TextToInt, TakesBlanksASignAndDecimalOrHexDigits) {
  struct Case {
    std::string text;
    bool valid;
    int32_t value;
  };
  const Case cases[] = {
      {"57", true, 57},
      {"   57", true, 57},
      {"+57", true, 57},
      {"-57", true, -57},
      {"0057", true, 57},
      {"$39", true, 57},
      {"$ff", true, 255},
      {"-$10", true, -16},
      {"$00000000FF", true, 255},  // leading zeros do not count
      {"$FFFFFFFF", true, -1},     // a 32-bit pattern
      {"$80000000", true, INT32_MIN},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"00000000002147483647", true, INT32_MAX},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"$100000000", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"-$", false, 0},
      {"57 ", false, 0},
      {"5 7", false, 0},
      {"\t57", false, 0},
      {"57\t", false, 0},
      {"- 57", false, 0},
      {"+-57", false, 0},
      {"$-57", false, 0},
      {"12x", false, 0},
      {"1E", false, 0},  // hex digits only after '$'
      {"$1G", false, 0},
      {"abc", false, 0},
  };
  for (const Case& c : cases) {
    int32_t value = 12345;
    EXPECT_EQ(TextToInt(c.text, value), c.valid) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

// The counter-0 divisor for a rate of 100 + TurboValue ticks a second.
int DivisorFor(int turbo) {
  return 1193180 / (100 + turbo);
}

TEST(TurboOption, SetsTheTimerRateByTheCommandLineWords) {
  struct Case {
    std::vector<std::string> words;
    int turbo;
  };
  const Case cases[] = {
      {{}, 0},
      {{"-turbo", "50"}, 50},
      {{"-turbo", "50", "more", "words"}, 50},
      {{"-turbo"}, 0},
      {{"-TURBO", "50"}, 0},
      {{"x", "-turbo", "50"}, 0},
      {{"-turbo", "abc"}, 0},
      {{"-turbo", "12x"}, 0},
      {{"-turbo", "-"}, 0},
      {{"-turbo", "-7"}, 0},
      {{"-turbo", "201"}, 200},
      {{"-turbo", "500"}, 200},
      {{"-turbo", "100000"}, 200},
      {{"-turbo", "3000000000"}, 0},  // does not fit in 32 bits
      {{"-turbo", "+25"}, 25},
      {{"-turbo", "$1E"}, 30},
      {{"-turbo", "0050"}, 50},
      {{"-turbo", "0"}, 0},
      {{"-turbo", "100"}, 100},
      {{"-turbo", "200"}, 200},
      {{"-turbo\t50"}, 50},  // any code up to 32 separates words
  };
  Scratch scratch;
  ASSERT_FALSE(scratch.dir().empty());
  for (const Case& c : cases) {
    const std::string words = testing::PrintToString(c.words);
    falldowns_run::Run run;
    run.args = c.words;
    run.script = "0.5 quit\n";
    const falldowns_run::Result result = RunFalldowns(scratch.dir(), run);
    EXPECT_EQ(result.code, 0) << words << '\n' << result.err;
    EXPECT_EQ(result.out, "") << words;
    // The game loads its rate once; at the end the system's rate is back.
    EXPECT_EQ(falldowns_run::TimerDivisors(result), (std::vector<int>{DivisorFor(c.turbo), 65535}))
        << words;
  }
}

}  // namespace
