// One game from the first figure to "Game Over", played on the headless host
// by a player that watches the palette and presses keys.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "play_helpers.h"

namespace {

using namespace play;

// What one retrace of a round showed.
struct Snapshot {
  double time;
  int32_t ticks;  // TickCount as the pass before the retrace left it
  int catcher;
  Cells cells;
  int frame;    // miss path frame shown, or 0
  int markers;  // bit m - 1 set while marker 50 + m is shown
  int score;
  std::vector<int> tones;  // tones started since the retrace before
};

class RoundTest : public PlayTest {
 protected:
  // Records the retrace as a snapshot.
  const Snapshot& Record(const Screen& screen) {
    int markers = 0;
    for (int m = 1; m <= 4; ++m)
      if (Shown(screen, 50 + m)) markers |= 1 << (m - 1);
    shots_.push_back({Seconds(screen.time), TickCount, CatcherAt(screen), LitCells(screen),
                      MissFrameShown(screen), markers, ScoreShown(screen),
                      Tones(trace_, trace_seen_, trace_.size())});
    trace_seen_ = trace_.size();
    return shots_.back();
  }

  // Plays the program with `round`, recording every retrace of the round
  // before handing it to `play`.
  void Play(RoundPlayer& round, uint32_t seed,
            std::function<void(const Screen&, HeadlessHost&)> play) {
    round.in_round = [this, play](const Screen& screen, HeadlessHost& host) {
      Record(screen);
      play(screen, host);
    };
    HeadlessOptions options;
    options.seed = seed;
    options.idle_limit = 60;
    options.trace = &trace_;
    options.player = round.Player();
    EXPECT_EQ(Run(options), 0);
    EXPECT_EQ(round.phase, RoundPlayer::kQuit) << "the round did not end with \"Game Over\"";
  }

  // Forgets the snapshots and the trace, for the next game.
  void Reset() {
    shots_.clear();
    trace_.clear();
    trace_seen_ = 0;
  }

  // The first snapshot from `from` on that `holds`, or shots_.size().
  size_t Find(size_t from, const std::function<bool(const Snapshot&)>& holds) const {
    while (from < shots_.size() && !holds(shots_[from])) ++from;
    return from;
  }

  // The tones of snapshots [from, to).
  std::vector<int> TonesOf(size_t from, size_t to) const {
    std::vector<int> tones;
    for (size_t i = from; i < to && i < shots_.size(); ++i)
      tones.insert(tones.end(), shots_[i].tones.begin(), shots_[i].tones.end());
    return tones;
  }

  std::vector<std::string> trace_;
  size_t trace_seen_ = 0;
  std::vector<Snapshot> shots_;
};

int CueOf(int lane) {
  return 200 * lane;
}
int MissFrameCue(int frame) {
  return 100 + 30 * (frame % 2);
}

TEST_F(RoundTest, ACatchInEachLaneScoresOnePointWithTheThousandHertzCue) {
  Bot bot;
  RoundPlayer round;
  bool escaped = false;
  Play(round, 1, [&](const Screen& screen, HeadlessHost& host) {
    if (shots_.back().score >= 15 && !escaped) {
      host.Press(kKeyEsc);
      escaped = true;
    }
    bot.Act(screen, host);
  });

  // A catch is a pass whose score differs from the one before; it counts for
  // the lane where the catcher stands.
  std::set<int> lanes;
  for (size_t i = 1; i < shots_.size(); ++i) {
    const Snapshot &before = shots_[i - 1], &after = shots_[i];
    if (after.score == before.score || before.score < 0) continue;
    const int lane = after.catcher;
    SCOPED_TRACE("catch at " + std::to_string(after.time) + " s in lane " + std::to_string(lane));
    lanes.insert(lane);
    EXPECT_EQ(after.score, before.score + 1);
    EXPECT_TRUE(before.cells.lit[lane][LastCell(lane)]) << Describe(before.cells);
    EXPECT_EQ(after.tones, std::vector<int>{Tone(1000)});
  }
  EXPECT_EQ(lanes, (std::set<int>{1, 2, 3}));
  EXPECT_EQ(round.score_at_game_over, 15);
  EXPECT_EQ(HighScoreInFile(), 15);
}

TEST_F(RoundTest, AMissPlaysItsLanesPathOneFrameAtATimeAndLightsTheFirstMarker) {
  const struct { int lane, first_frame; } kCases[] = {{1, 3}, {2, 2}, {3, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE("lane " + std::to_string(c.lane));
    Reset();
    Bot bot;
    bot.avoid_lane = c.lane;
    RoundPlayer round;
    double marker_at = 0;
    bool escaped = false;
    Play(round, 2, [&](const Screen& screen, HeadlessHost& host) {
      const Snapshot& now = shots_.back();
      if (now.markers && !marker_at) marker_at = now.time;
      // Esc once the miss sequence is well over.
      if (marker_at && now.time > marker_at + 1.5 && !escaped) {
        host.Press(kKeyEsc);
        escaped = true;
      }
      bot.Act(screen, host);
    });

    const size_t first = Find(0, [](const Snapshot& s) { return s.frame; });
    ASSERT_GE(first, 2u);
    ASSERT_LT(first, shots_.size());
    // The pass before the sequence judged a figure of the lane elsewhere.
    EXPECT_TRUE(shots_[first - 2].cells.lit[c.lane][LastCell(c.lane)]);
    EXPECT_NE(shots_[first - 1].catcher, c.lane);

    // The frames, one at a time, each until TickCount passes 50.
    std::vector<int> frames;
    std::vector<double> starts;
    size_t i = first;
    for (; i < shots_.size() && shots_[i].frame; ++i) {
      EXPECT_EQ(shots_[i].markers, 0);
      if (frames.empty() || frames.back() != shots_[i].frame) {
        frames.push_back(shots_[i].frame);
        starts.push_back(shots_[i].time);
      }
    }
    std::vector<int> expected;
    for (int f = c.first_frame; f <= 6; ++f) expected.push_back(f);
    EXPECT_EQ(frames, expected);
    for (size_t f = 1; f < starts.size(); ++f)
      EXPECT_NEAR(starts[f] - starts[f - 1], TickSeconds(51), 0.015);

    // Frame 6 goes out as marker 51 lights, with the marker's 130 Hz cue.
    ASSERT_LT(i, shots_.size());
    EXPECT_EQ(shots_[i].markers, 1);
    std::vector<int> cues;
    for (int f = c.first_frame + 1; f <= 6; ++f) cues.push_back(MissFrameCue(f));
    cues.push_back(Tone(130));
    EXPECT_EQ(TonesOf(first + 1, i + 1), cues);

    // The next pass: every lane empty and the catcher back at position 2.
    const size_t marker = i;
    const size_t next = Find(marker, [&](const Snapshot& s) {
      return s.catcher != shots_[marker].catcher || !(s.cells == shots_[marker].cells);
    });
    ASSERT_LT(next, shots_.size());
    EXPECT_NEAR(shots_[next].time - shots_[marker].time, TickSeconds(51) + 0.015, 0.02);
    EXPECT_EQ(shots_[next].catcher, 2);
    EXPECT_EQ(shots_[next].cells.Count(), 0) << Describe(shots_[next].cells);
  }
}

// A player that never moves misses every figure of lanes 1 and 3.
TEST_F(RoundTest, TheFourthMissLightsMarker54BeforeGameOverWhichEndsOnAKeyOrByItself) {
  for (const bool key : {true, false}) {
    SCOPED_TRACE(key ? "a key ends \"Game Over\"" : "\"Game Over\" times out");
    Reset();
    RoundPlayer round;
    round.key_ends_game_over = key;
    Play(round, 3, [](const Screen&, HeadlessHost&) {});

    // The markers light one by one, each after its miss path.
    std::vector<int> markers;
    for (const Snapshot& s : shots_)
      if (markers.empty() || markers.back() != s.markers) markers.push_back(s.markers);
    EXPECT_EQ(markers, (std::vector<int>{0, 1, 3, 7, 15}));
    const size_t third = Find(0, [](const Snapshot& s) { return s.markers == 7; });
    const size_t fourth = Find(0, [](const Snapshot& s) { return s.markers == 15; });
    ASSERT_LT(fourth, shots_.size());
    EXPECT_LT(Find(third, [](const Snapshot& s) { return s.frame == 6; }), fourth);
    EXPECT_EQ(shots_.back().markers, 15);
    // Marker 54 shows for the marker's wait of 51 ticks first.
    EXPECT_NEAR(Seconds(round.game_over_at) - shots_[fourth].time, TickSeconds(51) + 0.015, 0.02);

    // "Game Over" waits for a key, or until TickCount passes 1000.
    const double wait = Seconds(round.title_again_at - round.game_over_at);
    if (key)
      EXPECT_LT(wait, 0.05);
    else
      EXPECT_NEAR(wait, TickSeconds(1001), 0.03);
    size_t from = 0;
    while (from < trace_.size() && TraceTime(trace_[from]) < Seconds(round.game_over_at) - 1e-6)
      ++from;
    size_t to = from;
    while (to < trace_.size() && TraceTime(trace_[to]) < Seconds(round.title_again_at) + 1e-6) ++to;
    EXPECT_EQ(Tones(trace_, from, to), std::vector<int>{Tone(5000)});
  }
}

TEST_F(RoundTest, EscFinishesItsPassMissSequenceIncludedAndTheScoreStillCounts) {
  Bot bot;
  RoundPlayer round;
  size_t escaped = 0;
  Play(round, 4, [&](const Screen& screen, HeadlessHost& host) {
    const Snapshot& now = shots_.back();
    if (escaped) return;
    // From 3 points on, lane 1's figures are let fall; Esc goes in the pass
    // that judges the next of them.
    if (now.score >= 3) bot.avoid_lane = 1;
    if (now.score >= 3 && now.ticks == 30 && now.cells.lit[1][5] && now.catcher != 1) {
      host.Press(kKeyEsc);
      escaped = shots_.size();
      return;
    }
    bot.Act(screen, host);
  });

  ASSERT_GT(escaped, 0u);
  ASSERT_LT(escaped, shots_.size());
  const int score = shots_[escaped - 1].score;
  // The pass with Esc: its cue, and lane 1's advance with the miss.
  EXPECT_EQ(shots_[escaped].tones.at(0), Tone(5000));
  for (int cell = 2; cell <= 5; ++cell)
    EXPECT_EQ(shots_[escaped].cells.lit[1][cell], shots_[escaped - 1].cells.lit[1][cell - 1]);
  std::vector<int> frames;
  for (size_t i = escaped; i < shots_.size(); ++i)
    if (shots_[i].frame && (frames.empty() || frames.back() != shots_[i].frame))
      frames.push_back(shots_[i].frame);
  EXPECT_EQ(frames, (std::vector<int>{3, 4, 5, 6}));
  EXPECT_EQ(shots_.back().markers, 1);
  // No pass after it: the lanes stand as that pass left them.
  for (size_t i = escaped; i < shots_.size(); ++i)
    EXPECT_EQ(shots_[i].cells, shots_[escaped].cells);
  EXPECT_EQ(round.score_at_game_over, score);
  EXPECT_EQ(HighScoreInFile(), score);
}

TEST_F(RoundTest, APauseKeepsTheTickCountAndDropsTheKeysPressedInIt) {
  Bot bot;
  RoundPlayer round;
  size_t paused = 0, resumed = 0;  // the snapshot before the pause, the first after
  double pause_from = 0;
  bool escaped = false, changed_in_pause = false;
  Key move = kKeyLeft;
  Play(round, 5, [&](const Screen& screen, HeadlessHost& host) {
    const Snapshot& now = shots_.back();
    if (!paused) {
      if (now.time - shots_[0].time > 5 && now.ticks == 10 && !now.frame) {
        paused = shots_.size() - 1;
        host.Press(kKeyF9);
        return;
      }
    } else if (!resumed && PauseShown(screen)) {
      if (!pause_from) pause_from = now.time;
      const Snapshot& before = shots_[paused];
      changed_in_pause |= now.catcher != before.catcher || !(now.cells == before.cells) ||
                          now.score != before.score;
      // A move, Esc and S go down in the pause and are still held when F9
      // ends it.
      const double in_pause = now.time - pause_from;
      const double step = kFrameSeconds / 2;
      if (std::abs(in_pause - 2.7) < step) {
        move = now.catcher > 1 ? kKeyLeft : kKeyRight;
        host.KeyDown(move);
        host.KeyDown(kKeyEsc);
        host.KeyDown(kKeyS);
      }
      if (std::abs(in_pause - 3.0) < step) host.Press(kKeyF9);
      return;
    } else if (!resumed && pause_from) {
      resumed = shots_.size() - 1;
      host.KeyUp(move);
      host.KeyUp(kKeyEsc);
      host.KeyUp(kKeyS);
    }
    if (resumed && now.time > shots_[resumed].time + 5 && !escaped) {
      host.Press(kKeyEsc);
      escaped = true;
    }
    bot.Act(screen, host);
  });

  ASSERT_GT(paused, 0u);
  ASSERT_GT(resumed, paused);
  const Snapshot &before = shots_[paused], &after = shots_[resumed];
  EXPECT_NEAR(after.time - pause_from, 3.0, 0.05);
  EXPECT_FALSE(changed_in_pause);
  // The pass that paused found a tick or two more than the retrace before
  // it, and the pause gave that count back.
  EXPECT_GE(after.ticks, before.ticks + 1);
  EXPECT_LE(after.ticks, before.ticks + 2);
  // The keys of the pause did nothing: the catcher stands where it stood,
  // the round went on and sound stayed on.
  EXPECT_EQ(after.catcher, before.catcher);
  EXPECT_GT(Seconds(round.game_over_at), after.time + 5);
  EXPECT_FALSE(TonesOf(resumed + 1, shots_.size()).empty());
  // The cue of each F9.
  EXPECT_EQ(shots_[paused + 1].tones.at(0), Tone(5000));
  EXPECT_EQ(after.tones.at(0), Tone(5000));
}

// An empty field gets one figure, in lane 1, 2 or 3 as Random(3) falls,
// with the tick cycle standing as if that lane had just advanced: the pass
// right after it finds TickCount at 30, 60 or 0, and the figure rests one
// cycle, 91 or 92 ticks.
TEST_F(RoundTest, AnEmptyFieldGetsOneNewFigureThatRestsACycle) {
  std::set<int> lanes;
  int refills = 0, after_miss = 0;
  for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Reset();
    RoundPlayer round;
    Play(round, seed, [](const Screen&, HeadlessHost&) {});  // misses lanes 1 and 3

    for (size_t i = 1; i < shots_.size(); ++i) {
      const Snapshot &empty = shots_[i - 1], &next = shots_[i];
      if (empty.cells.Count() != 0 || next.cells.Count() == 0 || next.frame) continue;
      SCOPED_TRACE("at " + std::to_string(next.time) + " s: " + Describe(next.cells));
      ASSERT_EQ(next.cells.Count(), 1);
      int lane = 1;
      while (!next.cells.lit[lane][1] && lane < 3) ++lane;
      ASSERT_TRUE(next.cells.lit[lane][1]);
      // Right after a miss, lane 1 may advance before any refill and let a
      // figure enter by itself.
      const bool miss_before = i >= 60 && shots_[i - 60].markers != next.markers;
      if (lane == 1 && miss_before && next.ticks > 50) continue;
      ++refills;
      lanes.insert(lane);
      constexpr int kTicksAfter[] = {0, 30, 60, 0};
      EXPECT_EQ(next.ticks, kTicksAfter[lane]);
      const size_t moved = Find(i, [&](const Snapshot& s) { return !s.cells.lit[lane][1]; });
      ASSERT_LT(moved, shots_.size());
      EXPECT_NEAR(shots_[moved].time - next.time, PlayTickSeconds(92), 2 * kFrameSeconds);
      if (miss_before) {
        ++after_miss;  // half a second after the marker's cue, the lane's sounds
        EXPECT_EQ(next.tones, std::vector<int>{CueOf(lane)});
      }
    }
  }
  EXPECT_EQ(lanes, (std::set<int>{1, 2, 3}));
  EXPECT_GE(refills, 12);
  EXPECT_GE(after_miss, 6);
}

TEST_F(RoundTest, OnEasyNoFigureEntersTheHoldLoopBelow32Points) {
  const struct {
    bool hard;
    int play_to;
  } kCases[] = {{false, 40}, {true, 10}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.hard ? "Hard" : "Easy");
    Reset();
    Bot bot;
    RoundPlayer round;
    round.hard = c.hard;
    bool escaped = false;
    Play(round, 6, [&](const Screen& screen, HeadlessHost& host) {
      if (shots_.back().score >= c.play_to && !escaped) {
        host.Press(kKeyEsc);
        escaped = true;
      }
      bot.Act(screen, host);
    });

    int held_below_32 = 0, fell_below_32 = 0;
    for (size_t i = 1; i < shots_.size(); ++i) {
      const Snapshot& s = shots_[i];
      if (s.score < 0 || s.score >= 32) continue;
      held_below_32 += s.cells.lit[3][4] || s.cells.lit[3][5];
      fell_below_32 += s.cells.lit[3][2] && !shots_[i - 1].cells.lit[3][2];
    }
    EXPECT_GE(round.score_at_game_over, c.play_to);
    if (c.hard) {
      EXPECT_GT(held_below_32, 0);
    } else {
      EXPECT_EQ(held_below_32, 0);
      EXPECT_GE(fell_below_32, 8);  // lane 3's figures took the fall path
    }
  }
}

// Closing the window in the middle of a game ends it as Esc would: the
// score so far becomes the best score, and the shutdown saves it.
TEST_F(RoundTest, ClosingTheWindowMidGameKeepsTheScoreSoFar) {
  RoundPlayer round;
  Bot bot;
  round.in_round = [&](const Screen& screen, HeadlessHost& host) {
    if (ScoreShown(screen) >= 5) {
      host.Quit();
      return;
    }
    bot.Act(screen, host);
  };
  HeadlessOptions options;
  options.seed = 5;
  options.idle_limit = 120;
  options.player = round.Player();
  EXPECT_EQ(Run(options), 0);
  EXPECT_EQ(round.phase, RoundPlayer::kRound) << "the game ended before the window closed";
  // The pass under way when the window closed may still have scored.
  EXPECT_GE(HighScoreInFile(), 5);
  EXPECT_LE(HighScoreInFile(), 6);
}

// A held arrow moves the catcher once when it goes down and again only
// with the keyboard's own repeat, half a second later.
TEST_F(RoundTest, AHeldArrowMovesTheCatcherAgainOnlyWithTheKeyboardsRepeat) {
  RoundPlayer round;
  double down_at = -1;
  bool released = false;
  std::vector<std::pair<double, int>> positions;  // seconds after the key went down
  Play(round, 3, [&](const Screen& screen, HeadlessHost& host) {
    const double t = Seconds(screen.time - round.round_start);
    if (t == 0) host.Press(kKeyLeft);  // to position 1
    if (t >= 0.3 && down_at < 0) {
      host.KeyDown(kKeyRight);
      down_at = t;
    }
    if (down_at >= 0) positions.emplace_back(t - down_at, CatcherAt(screen));
    if (down_at >= 0 && t - down_at >= 0.8 && !released) {
      host.KeyUp(kKeyRight);
      host.Press(kKeyEsc);
      released = true;
    }
  });
  ASSERT_TRUE(released);
  int before_repeat = 0, after_repeat = 0;
  for (const auto& [after, position] : positions) {
    SCOPED_TRACE(after);
    if (after > 0.05 && after < 0.45) {
      EXPECT_EQ(position, 2);
      ++before_repeat;
    } else if (after > 0.55 && after < 0.8) {
      EXPECT_EQ(position, 3);
      ++after_repeat;
    }
  }
  EXPECT_GT(before_repeat, 20);
  EXPECT_GT(after_repeat, 10);
}

}  // namespace
