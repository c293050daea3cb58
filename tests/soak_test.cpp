// Machine hours of play: a bot on Hard past the largest score high.dat can
// hold, and a monkey on every key the game knows. FALLDOWNS_LONG=1
// (./run-tests --long) plays them at full length.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>

#include "memory_use.h"
#include "play_helpers.h"

namespace {

using namespace play;

bool Long() {
  const char* value = std::getenv("FALLDOWNS_LONG");
  return value && *value && std::strcmp(value, "0") != 0;
}

// Resident memory of this process, in bytes.
size_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}

class Soak : public PlayTest {};

// The round's score goes on counting past 32767; the best score that
// reaches high.dat and the title holds there. The memory the program holds
// after the first machine hour is what it holds at the end.
TEST_F(Soak, AHardGamePast32767KeepsCountingAndTheBestScoreHoldsAt32767) {
  const double hours = Long() ? 8.5 : 0;  // besides reaching the score
  const std::vector<uint32_t> seeds = Long() ? std::vector<uint32_t>{7, 8, 9} : std::vector{7u};
  for (const uint32_t seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    fs::remove(directory_ / "high.dat");
    ScoreTracker count;
    RoundPlayer round;
    round.hard = true;
    round.round_limit = 12 * 3600;
    round.high_line = "High: 32767";
    ScoringBot player{Bot{}, count};
    bool started = false;
    size_t heap_at_hour = 0, heap_most = 0, resident_at_hour = 0, resident_most = 0;
    round.in_round = [&](const Screen& screen, HeadlessHost& host) {
      if (!started) {  // the digits show from the first pass on
        started = DigitsShown(screen).units >= 0;
        return;
      }
      const double played = Seconds(screen.time - round.round_start);
      if (played >= 3600 && heap_at_hour == 0) {
        heap_at_hour = HeapBytesInUse();
        resident_at_hour = ResidentBytes();
      }
      if (heap_at_hour && screen.time % (kMachineHz * 60) < kMachineHz / 70) {
        heap_most = std::max(heap_most, HeapBytesInUse());
        resident_most = std::max(resident_most, ResidentBytes());
      }
      player.Act(screen, host, [&] { return count.score > 32800 && played > hours * 3600; });
    };
    HeadlessOptions options;
    options.seed = seed;
    options.idle_limit = 120;
    options.player = round.Player();
    EXPECT_EQ(Run(options), 0);

    const double played = Seconds(round.game_over_at - round.round_start) / 3600;
    std::printf(
        "seed %u: %d points in %.2f machine hours, %d misses; heap %zu -> %zu bytes, "
        "resident %zu -> %zu KiB from hour 1\n",
        seed, count.score, played, player.misses, heap_at_hour, heap_most, resident_at_hour / 1024,
        resident_most / 1024);
    RecordProperty("machine_hours_seed_" + std::to_string(seed), std::to_string(played));
    EXPECT_TRUE(player.escaped) << "the game ended by itself at " << count.score;
    EXPECT_GT(count.score, 32800);
    EXPECT_TRUE(count.steps_by_one);
    EXPECT_EQ(count.unreadable, 0);
    EXPECT_EQ(player.misses, 0);
    EXPECT_EQ(HighScoreFile(), "32767\r\n");
    EXPECT_TRUE(round.high_line_checked) << "the title did not show High: 32767";
    EXPECT_GT(heap_at_hour, 0u);
    EXPECT_LT(heap_most, heap_at_hour + 64 * 1024);
#ifndef FALLDOWNS_ASAN  // the sanitizer keeps freed memory in quarantine
    EXPECT_LT(resident_most, resident_at_hour + 1024 * 1024);
#endif
  }
}

// Every key the game knows, and keys it does not, pressed at random across
// the title, the credits, rounds, the pause and "Game Over": bursts of F9
// and S, the Pause key's sequence, extended keys, chords and long holds.
// Whenever the program ends (Esc or the quit key at the title) it is
// started again, until the machine time is played.
class Monkey {
 public:
  explicit Monkey(uint32_t seed) : random_(seed) {}

  void operator()(const Screen& screen, HeadlessHost& host) {
    if (TitleShown(screen)) seen_title = true;
    if (TextShown(screen, 95, 130, "22 January 2001")) seen_credits = true;
    if (Shown(screen, 255) && !TitleShown(screen)) seen_round = true;
    if (PauseShown(screen)) seen_pause = true;
    if (GameOverShown(screen)) seen_game_over = true;
    if (screen.time < next_) return;
    Act(host);
    next_ = screen.time + MachineTimeOf(std::uniform_real_distribution(0.02, 0.8)(random_));
  }

  bool seen_title = false, seen_credits = false, seen_round = false, seen_pause = false,
       seen_game_over = false;

 private:
  // The game's keys, the quit keys less often so that a run lasts a while.
  static constexpr Key kGameKeys[] = {{0x12},   {0x23},    {0x2E},   {0x1F},    {0x43},
                                      kKeyLeft, kKeyRight, kKeyLeft, kKeyRight, {0x12},
                                      {0x23},   {0x43},    {0x01},   {0x1E}};
  // Others: letters, digits, Space, Enter, the shifts and Ctrl, F1 and
  // F12, and extended keys (keypad Enter, right Ctrl, Home, Insert,
  // Delete, the grey Up and Down).
  static constexpr Key kOtherKeys[] = {{0x10},       {0x02},       {0x39},       {0x1C},
                                       {0x2A},       {0x36},       {0x1D},       {0x3B},
                                       {0x58},       {0x1C, true}, {0x1D, true}, {0x47, true},
                                       {0x52, true}, {0x53, true}, kKeyUp,       kKeyDown};

  template <size_t N>
  Key Pick(const Key (&keys)[N]) {
    return keys[std::uniform_int_distribution<size_t>(0, N - 1)(random_)];
  }

  void Act(HeadlessHost& host) {
    const int what = std::uniform_int_distribution(0, 99)(random_);
    if (!held_.empty() && what < 30) {  // let go of a key held
      host.KeyUp(held_.back());
      held_.pop_back();
    } else if (what < 55) {
      host.Press(Pick(kGameKeys));
    } else if (what < 65) {
      host.Press(Pick(kOtherKeys));
    } else if (what < 80 && held_.size() < 3) {  // held, with others: a chord
      held_.push_back(what < 75 ? Pick(kGameKeys) : Pick(kOtherKeys));
      host.KeyDown(held_.back());
    } else if (what < 92) {  // a burst: each press of one pass acts once
      const Key key = what < 86 ? Key(0x43) : Key(0x1F);
      for (int i = std::uniform_int_distribution(2, 12)(random_); i > 0; --i) host.Press(key);
    } else {
      host.SendBytes({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});  // Pause
    }
  }

  std::mt19937 random_;
  uint64_t next_ = 0;
  std::vector<Key> held_;
};

TEST_F(Soak, AMonkeyOnEveryKeyLeavesTheProgramWhole) {
  const double machine_seconds = Long() ? 2 * 3600 : 15 * 60;
  const std::regex whole_number_line("-?[0-9]+\r\n");
  Monkey monkey(11);
  double played = 0;
  int runs = 0;
  while (played < machine_seconds) {
    SCOPED_TRACE("run " + std::to_string(runs + 1));
    uint64_t last = 0;
    HeadlessOptions options;
    options.seed = uint32_t(runs);
    options.idle_limit = 60;
    options.player = [&](const Screen& screen, HeadlessHost& host) {
      last = screen.time;
      monkey(screen, host);
      if (Seconds(screen.time) > 1800) host.Quit();  // a run's limit
    };
    EXPECT_EQ(Run(options), 0);
    ++runs;
    played += Seconds(last);
    const std::optional<std::string> high = HighScoreFile();
    ASSERT_TRUE(high.has_value());
    EXPECT_TRUE(std::regex_match(*high, whole_number_line)) << *high;
    if (HasFailure()) break;
  }
  std::printf("the monkey: %d runs, %.2f machine hours\n", runs, played / 3600);
  EXPECT_TRUE(monkey.seen_title);
  EXPECT_TRUE(monkey.seen_credits);
  EXPECT_TRUE(monkey.seen_round);
  EXPECT_TRUE(monkey.seen_pause);
  EXPECT_TRUE(monkey.seen_game_over);
}

}  // namespace
