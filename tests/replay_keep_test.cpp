// Where the window keeps its games: last.replay always, best.replay for the
// game that set the best score, and the better game kept when two copies of
// the game end at once, as high.dat keeps the better score.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/headless/headless.h"
#include "host/replay.h"
#include "host/replay_run.h"
#include "lock_wait.h"
#include "scratch.h"

namespace {

// A game on the test harness: Easy, the catcher left where it stands,
// which catches what falls in the middle lane, for `seconds`; then Esc
// ends the round and Esc quits from the title, from no high.dat.
Replay PlayStill(uint32_t seed, double seconds) {
  fs::remove("high.dat");
  HeadlessOptions options;
  options.seed = seed;
  options.script = "1 press E\n" + std::to_string(seconds) + " press Esc\n" +
                   std::to_string(seconds + 3) + " press Esc\n";
  HeadlessHost host;
  std::string error;
  EXPECT_TRUE(host.Configure(options, &error)) << error;
  Replay replay;
  EXPECT_EQ(RunRecorded(host, {}, &replay), 0);
  return replay;
}

Replay WithScore(int best, int score) {
  Replay replay;
  replay.seed = uint32_t(score);
  replay.best = int16_t(best);
  replay.score = int16_t(score);
  replay.end = 1000;
  return replay;
}

TEST(KeepReplayTest, TheLastGameAlwaysAndTheBestOnlyWhenItIsBetter) {
  const struct {
    const char* what;
    std::optional<std::string> best_before;  // best.replay's contents, if any
    Replay game;
    bool kept_as_best;
  } cases[] = {
      {"a first best", std::nullopt, WithScore(0, 5), true},
      {"a new best over a lesser game", ReplayText(WithScore(0, 3)), WithScore(3, 5), true},
      {"a new best, but another copy's game is better", ReplayText(WithScore(0, 9)),
       WithScore(3, 5), false},
      {"a new best as good as the one kept", ReplayText(WithScore(0, 5)), WithScore(3, 5), false},
      {"no new best", ReplayText(WithScore(0, 3)), WithScore(5, 4), false},
      {"no new best, and no best game kept yet", std::nullopt, WithScore(5, 5), false},
      {"a new best over a file that is no replay", "high score: 99\n", WithScore(0, 1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch(Scratch::kEmpty, Scratch::kEnter);
    if (c.best_before) WriteFile("best.replay", *c.best_before);
    WriteFile("last.replay", "an older game\n");
    bool best = true;
    std::string error;
    EXPECT_TRUE(KeepReplay(c.game, &best, &error)) << error;
    EXPECT_EQ(best, c.kept_as_best);
    EXPECT_EQ(ReadFile("last.replay"), ReplayText(c.game));
    if (c.kept_as_best) {
      EXPECT_EQ(ReadFile("best.replay"), ReplayText(c.game));
    } else if (c.best_before) {
      EXPECT_EQ(ReadFile("best.replay"), *c.best_before);
    } else {
      EXPECT_FALSE(fs::exists("best.replay"));
    }
  }
}

TEST(KeepReplayTest, AFileThatCannotBeReplacedIsNamedAndTheOtherIsStillKept) {
  Scratch scratch(Scratch::kEmpty, Scratch::kEnter);
  fs::create_directory("last.replay");
  bool best = false;
  std::string error;
  EXPECT_FALSE(KeepReplay(WithScore(0, 5), &best, &error));
  EXPECT_EQ(error,
            "cannot keep the replay in last.replay: access denied (write-protected, or not a "
            "file) (DOS error 5)");
  EXPECT_TRUE(best);
  EXPECT_EQ(ReadFile("best.replay"), ReplayText(WithScore(0, 5)));
}

// Two copies that both set a new best end at the same moment: both wait at
// best.replay, then go at once, the one first in line in turn. best.replay
// ends with the better game and last.replay with one of the two, whole.
TEST(KeepReplayTest, TwoCopiesEndingAtOnceKeepTheBetterGame) {
  Scratch scratch(Scratch::kWithPicture, Scratch::kEnter);
  const Replay lesser = PlayStill(1, 15), better = PlayStill(3, 40);
  // Each set a new best over the none it started with.
  ASSERT_EQ(lesser.best, 0);
  ASSERT_EQ(better.best, 0);
  ASSERT_GT(lesser.score, 0);
  ASSERT_LT(lesser.score, better.score);
  for (int race = 0; race < 6; ++race) {
    SCOPED_TRACE("race " + std::to_string(race));
    WriteFile("best.replay", "");
    const int held = open("best.replay", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    flock(held, LOCK_EX);
    pid_t copies[2];
    for (int i = 0; i < 2; ++i) {
      const Replay& game = (i == race % 2) ? better : lesser;
      copies[i] = fork();
      if (copies[i] == 0) {
        close(held);  // the lock is the test's, not the copy's
        bool best;
        std::string error;
        _exit(KeepReplay(game, &best, &error) ? 0 : 1);
      }
      ASSERT_TRUE(WaitsFor(copies[i], InodeOf(held))) << "copy " << i << " never came to wait";
    }
    close(held);
    for (const pid_t copy : copies) {
      int status;
      ASSERT_EQ(waitpid(copy, &status, 0), copy);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(ReadFile("best.replay"), ReplayText(better));
    const std::string last = ReadFile("last.replay");
    EXPECT_TRUE(last == ReplayText(better) || last == ReplayText(lesser));
  }
}

}  // namespace
