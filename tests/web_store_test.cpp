// The browser keeps the better high.dat, never a worse one.
#include "host/web/web_store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "fake_host.h"
#include "game/highscore.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "scratch.h"

namespace {

TEST(WebStore, ReadsTheScoreAsTheGameDoes) {
  const struct {
    std::string_view text;
    std::optional<int32_t> score;
  } cases[] = {
      {"12\r\n", 12},           {"12", 12},
      {"  7\r\n99\r\n", 7},      // the first line only
      {"5\x1A junk", 5},         // up to the end-of-file mark
      {"40000\r\n", INT16_MAX},  // beyond 16 bits: the largest
      {"$1F\r\n", 31},           // the game's hex
      {"-3\r\n", -3},           {"", std::nullopt},
      {"\r\n", std::nullopt},   {"seven\r\n", std::nullopt},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(testing::Message() << '"' << entry.text << '"');
    EXPECT_EQ(WebStoredScore(entry.text), entry.score);
  }
}

// The page's reading of a stored high.dat is the game's own: what the game
// finds in the file, the page finds in the same text (none for its 0).
TEST(WebStore, ReadsEveryHighDatAsTheGameDoes) {
  Scratch scratch(Scratch::kEmpty, Scratch::kEnter);
  ASSERT_FALSE(scratch.dir().empty());
  FakeHost host;
  PcReset(&host);
  DosReset("");
  const std::string texts[] = {
      "57\r\n",
      "57",
      "  57\r\n",
      "+57\r\n",
      "$39\r\n",
      "57 \r\n",
      "abc\r\n",
      "-3\r\n",
      "57\nmore\r\n",
      "57\x1A"
      "99\r\n",
      "\r\n57\r\n",
      "-40000\r\n",
      "$FFFFFFFF\r\n",
      "99999999999\r\n",
      // The game reads at most 255 characters of the first line.
      std::string(253, ' ') + "57\r\n",
      std::string(254, ' ') + "57\r\n",
      std::string(300, ' ') + "57\r\n",
      std::string(253, '0') + "123",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    WriteFile("high.dat", text);
    HighScore = 999;
    LoadHighScore();
    EXPECT_EQ(WebStoredScore(text).value_or(0), HighScore);
  }
}

TEST(WebStore, KeepsOnlyABetterScore) {
  const struct {
    std::optional<std::string_view> stored;
    std::string_view candidate;
    bool kept;
  } cases[] = {
      {std::nullopt, "0\r\n", true},  // the first save
      {std::nullopt, "junk", false},  // nothing worth keeping
      {"12\r\n", "13\r\n", true},
      {"12\r\n", "12\r\n", false},
      {"12\r\n", "3\r\n", false},  // a closed tab of a worse game
      {"12\r\n", "junk", false},
      {"junk", "3\r\n", true},  // a stored line the game reads as no score
      {"-3\r\n", "0\r\n", true},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(testing::Message()
                 << (entry.stored ? *entry.stored : "(none)") << " then " << entry.candidate);
    EXPECT_EQ(WebKeepsText(entry.stored, entry.candidate), entry.kept);
  }
}

}  // namespace
