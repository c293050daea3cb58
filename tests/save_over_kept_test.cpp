// A high.dat kept elsewhere (the page keeps one in the browser) is saved
// over by the game's own rule: the better score stays, whatever the game
// makes of the kept line.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "fake_host.h"
#include "game/highscore.h"
#include "host/run.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "scratch.h"

namespace {

TEST(SaveOverKept, TheBetterScoreIsKeptAsTheGameReadsTheKeptLine) {
  Scratch scratch(Scratch::kEmpty, Scratch::kEnter);
  ASSERT_FALSE(scratch.dir().empty());
  FakeHost host;
  PcReset(&host);
  DosReset("");
  const struct {
    std::optional<std::string> kept;
    int16_t best;  // this run's
    std::string saved;
  } cases[] = {
      {std::nullopt, 0, "0\r\n"},  // the first save
      {std::nullopt, 57, "57\r\n"},
      {"12\r\n", 13, "13\r\n"},
      {"12\r\n", 12, "12\r\n"},
      {"12\r\n", 3, "12\r\n"},  // a closed tab of a worse game
      {"junk", 3, "3\r\n"},     // a kept line the game reads as no score
      {"-3\r\n", 0, "0\r\n"},
      {"$1F\r\n", 5, "31\r\n"},  // the game's hex
      {"40000\r\n", 5, "32767\r\n"},
      {"5\x1A 99", 0, "5\r\n"},  // up to the end-of-file mark
      // The game reads at most 255 characters of the first line.
      {std::string(253, ' ') + "57\r\n", 0, "57\r\n"},
      {std::string(300, ' ') + "57\r\n", 0, "0\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.kept) + " then " + std::to_string(c.best));
    std::remove("high.dat");
    HighScore = c.best;
    EXPECT_EQ(SaveOverKept(c.kept), c.saved);
  }
}

}  // namespace
