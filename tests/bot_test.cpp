// Long games played by a bot that watches the palette: the score past 999,
// where the hundreds digit goes blank and the count goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "play_helpers.h"

namespace {

using namespace play;

struct BotGame {
  int score = 0;
  int misses = 0;
  double minutes = 0;  // machine time of the round
  double real_seconds = 0;
  bool quit_from_title = false;
};

// Plays one round with `bot` until its fourth miss or, past `stop_at`
// points, until it presses Esc.
BotGame PlayBotGame(bool hard, uint32_t seed, Bot bot, int stop_at, ScoreTracker* tracker) {
  RoundPlayer round;
  round.hard = hard;
  ScoringBot player{bot, *tracker};
  round.in_round = [&](const Screen& screen, HeadlessHost& host) {
    player.Act(screen, host, [&] { return tracker->score >= stop_at; });
    round.high_line = "High: " + std::to_string(tracker->score);
  };
  HeadlessOptions options;
  options.seed = seed;
  options.idle_limit = 120;
  options.player = round.Player();
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  const int code = RunHeadless(options, &error);
  EXPECT_EQ(code, 0) << error;
  BotGame game;
  game.real_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  game.score = tracker->score;
  game.minutes = Seconds(round.game_over_at - round.round_start) / 60;
  game.quit_from_title = round.phase == RoundPlayer::kQuit && round.high_line_checked;
  game.misses = player.misses;
  return game;
}

class BotTest : public PlayTest {};

TEST_F(BotTest, AHardGamePastAThousandKeepsScoringWithTheHundredsDigitBlank) {
  ScoreTracker tracker;
  const BotGame game = PlayBotGame(true, 7, Bot{}, 1050, &tracker);
  std::printf("a Hard game to %d points, %d misses: %.1f machine minutes in %.2f s\n", game.score,
              game.misses, game.minutes, game.real_seconds);

  EXPECT_GE(tracker.score, 1050);
  EXPECT_TRUE(tracker.steps_by_one);
  EXPECT_TRUE(tracker.digits_agree);
  EXPECT_TRUE(tracker.hundreds_blank);
  // From 1000 to 1050 the tens and units showed every value from 00 to 50.
  EXPECT_GE(tracker.tens_and_units_past_1000.size(), 51u);
  // The title after the round and high.dat both hold the full score.
  EXPECT_TRUE(game.quit_from_title);
  EXPECT_EQ(HighScoreInFile(), tracker.score);
}

// A bot that watches the screen never misses; one that never moves loses
// its four lives within a minute or so. Both levels, a few seeds; the
// scores and lengths are printed for the record.
TEST_F(BotTest, AWatchingBotNeverMissesAndAStillOneSoonLoses) {
  for (const bool hard : {false, true})
    for (const bool moves : {true, false})
      for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(std::string(hard ? "Hard" : "Easy") + (moves ? ", bot" : ", still") +
                     ", seed " + std::to_string(seed));
        fs::remove(directory_ / "high.dat");
        ScoreTracker tracker;
        Bot bot;
        bot.moves = moves;
        const BotGame game = PlayBotGame(hard, seed, bot, 300, &tracker);
        std::printf("%s seed %u, %s: %d points, %d misses, %.1f machine minutes (%.2f s)\n",
                    hard ? "Hard" : "Easy", seed, moves ? "bot" : "still", game.score, game.misses,
                    game.minutes, game.real_seconds);
        EXPECT_EQ(game.misses, moves ? 0 : 4);
        if (moves) {
          EXPECT_GE(game.score, 300);
        } else {
          EXPECT_LT(game.minutes, 2.0);
        }
        EXPECT_EQ(HighScoreInFile(), game.score);
      }
}

}  // namespace
