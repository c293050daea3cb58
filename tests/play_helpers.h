// Playing the game through the headless host the way a person does: by
// looking at the palette and the pixels, and pressing keys. Shared by the
// round, menu and bot tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/headless.h"
#include "machine/timer.h"
#include "pc/font.h"
#include "scratch.h"

namespace play {

namespace fs = std::filesystem;

constexpr Key kKeyE{0x12};
constexpr Key kKeyH{0x23};
constexpr Key kKeyS{0x1F};

constexpr double kFrameSeconds = 1 / 70.086;

// The game's timer ticks 100 times a second and hands every sixth tick on
// to the system's clock, which raises the user tick once more: TickCount
// grows by 7 in every 6 timer ticks where each is counted, and by 7 in 6
// retraces during play, where the waits for the retrace merge them.
constexpr double kTicksPerSecond = 1193180.0 / 11931 * 7 / 6;
constexpr double TickSeconds(int ticks) {
  return ticks / kTicksPerSecond;
}
constexpr double PlayTickSeconds(int ticks) {
  return ticks * 6 / 7.0 * kFrameSeconds;
}

// The pitch the speaker gives for a cue: the timer's input clock over a
// whole divisor, as the trace reports it.
constexpr int Tone(int hz) {
  return int(1193180.0 / (1193180 / hz) + 0.5);
}

inline double Seconds(uint64_t time) {
  return double(time) / double(kMachineHz);
}

// The playfield as built, before any text is drawn over it.
inline const std::string& Picture() {
  static const std::string bytes = ReadFile(FALLDOWNS_PICTURE);
  return bytes;
}

// ---- What the screen shows ----

inline bool Shown(const Screen& screen, int index) {
  const uint8_t* c = screen.Colour(uint8_t(index));
  return c[0] == 0 && c[1] == 0 && c[2] == 0;
}

inline bool Hidden(const Screen& screen, int index) {
  const uint8_t* c = screen.Colour(uint8_t(index));
  return c[0] == 50 && c[1] == 50 && c[2] == 50;
}

// The catcher's position 1..3, or 0 unless exactly one is shown.
inline int CatcherAt(const Screen& screen) {
  int at = 0;
  for (int position = 1; position <= 3; ++position) {
    if (!Shown(screen, position)) continue;
    if (at) return 0;
    at = position;
  }
  return at;
}

constexpr int CellsOf(int lane) {
  return lane == 2 ? 4 : 5;
}
// The cell where a lane's figures are judged.
constexpr int LastCell(int lane) {
  return lane == 1 ? 5 : lane == 2 ? 4 : 3;
}

// The lit lane cells, [lane][cell] from 1; a cell's entry is 10 x lane + cell.
struct Cells {
  bool lit[4][6] = {};
  int Count() const {
    int count = 0;
    for (int lane = 1; lane <= 3; ++lane)
      for (int cell = 1; cell <= CellsOf(lane); ++cell) count += lit[lane][cell];
    return count;
  }
  bool operator==(const Cells&) const = default;
};

inline Cells LitCells(const Screen& screen) {
  Cells cells;
  for (int lane = 1; lane <= 3; ++lane)
    for (int cell = 1; cell <= CellsOf(lane); ++cell)
      cells.lit[lane][cell] = Shown(screen, 10 * lane + cell);
  return cells;
}

inline std::string Describe(const Cells& cells) {
  std::string text;
  for (int lane = 1; lane <= 3; ++lane)
    for (int cell = 1; cell <= CellsOf(lane); ++cell)
      if (cells.lit[lane][cell]) text += std::to_string(10 * lane + cell) + " ";
  return text.empty() ? "none" : text;
}

constexpr int kHundredsBase = 60;
constexpr int kTensBase = 70;
constexpr int kUnitsBase = 80;
constexpr int kBlank = -1;    // no segment lit
constexpr int kGarbled = -2;  // segments that make no digit

// The digit that segments base + 1..7 show. Bit s - 1 is segment s: 1 top,
// 2 upper right, 3 lower right, 4 bottom, 5 lower left, 6 upper left,
// 7 middle.
inline int DigitShown(const Screen& screen, int base) {
  static constexpr int kSegments[10] = {0b0111111, 0b0000110, 0b1011011, 0b1001111, 0b1100110,
                                        0b1101101, 0b1111101, 0b0000111, 0b1111111, 0b1101111};
  int lit = 0;
  for (int segment = 1; segment <= 7; ++segment) {
    if (Shown(screen, base + segment))
      lit |= 1 << (segment - 1);
    else if (!Hidden(screen, base + segment))
      return kGarbled;
  }
  if (lit == 0) return kBlank;
  for (int digit = 0; digit <= 9; ++digit)
    if (kSegments[digit] == lit) return digit;
  return kGarbled;
}

struct Digits {
  int hundreds, tens, units;
  bool operator==(const Digits&) const = default;
};

inline Digits DigitsShown(const Screen& screen) {
  return {DigitShown(screen, kHundredsBase), DigitShown(screen, kTensBase),
          DigitShown(screen, kUnitsBase)};
}

// Follows the score through the digits. A pass scores at most one point,
// so the units digit steps by one at a time; from 1000 on the hundreds
// digit is blank and the count goes on from the tens and units.
struct ScoreTracker {
  int score = 0;
  bool steps_by_one = true;    // no jump of more than one point
  bool digits_agree = true;    // below 1000 the three digits read the score
  bool hundreds_blank = true;  // from 1000 on, entries 61..67 all hidden
  std::set<int> tens_and_units_past_1000;
  int unreadable = 0;  // frames whose digits read as nothing

  void See(const Screen& screen) {
    const Digits d = DigitsShown(screen);
    if (d.tens < 0 || d.units < 0) {  // before the first pass
      ++unreadable;
      return;
    }
    const int low = 10 * d.tens + d.units;
    const int step = (low - score % 100 + 100) % 100;
    if (step > 1) steps_by_one = false;
    score += step;
    if (score < 1000) {
      if (d.hundreds != score / 100) digits_agree = false;
    } else {
      for (int segment = 1; segment <= 7; ++segment)
        if (!Hidden(screen, kHundredsBase + segment)) hundreds_blank = false;
      tens_and_units_past_1000.insert(low);
    }
  }
};

// The score the three digits read, or -1 when they do not read as one.
inline int ScoreShown(const Screen& screen) {
  const Digits d = DigitsShown(screen);
  if (d.hundreds < 0 || d.tens < 0 || d.units < 0) return -1;
  return 100 * d.hundreds + 10 * d.tens + d.units;
}

// True when the screen shows `text` drawn at reference column x and top row
// y: each pixel its glyphs light holds the red that belongs to its place in
// the glyph (four shades from TextColourBase + 15 - row - column), and no
// other pixel of its cells does, unless the picture has that colour there.
inline bool TextShown(const Screen& screen, int x, int y, std::string_view text) {
  constexpr int kTextBase = 220;
  const std::string& picture = Picture();
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t* glyph = Font8x16 + uint8_t(text[i]) * 16;
    const int left = x + 8 * int(i + 1);
    for (int r = 0; r < 16; ++r)
      for (int k = 0; k < 8; ++k) {
        const int offset = (y + r) * 320 + left + k;
        const int low = kTextBase + 15 - r - k;
        auto red = [&](uint8_t colour) { return colour >= low && colour <= low + 3; };
        const bool lit = glyph[r] >> (7 - k) & 1;
        if (lit != red(screen.vram[offset]) && !(!lit && red(uint8_t(picture[offset]))))
          return false;
      }
  }
  return true;
}

inline bool TitleShown(const Screen& screen) {
  return TextShown(screen, 60, 100, "[E]asy game");
}
inline bool GameOverShown(const Screen& screen) {
  return TextShown(screen, 120, 95, "Game Over");
}
inline bool PauseShown(const Screen& screen) {
  return TextShown(screen, 130, 95, "Pause");
}

// The miss path frame shown, 1..6, or 0.
inline int MissFrameShown(const Screen& screen) {
  for (int frame = 1; frame <= 6; ++frame)
    if (Shown(screen, 40 + frame)) return frame;
  return 0;
}

inline int MarkersShown(const Screen& screen) {
  int count = 0;
  for (int marker = 51; marker <= 54; ++marker) count += Shown(screen, marker);
  return count;
}

// ---- The trace ----

inline double TraceTime(const std::string& line) {
  return std::stod(line);
}

// The frequencies of the tones that start in lines [from, to).
inline std::vector<int> Tones(const std::vector<std::string>& trace, size_t from, size_t to) {
  std::vector<int> tones;
  for (size_t i = from; i < to && i < trace.size(); ++i) {
    int hz;
    if (std::sscanf(trace[i].c_str(), "%*f tone %d", &hz) == 1) tones.push_back(hz);
  }
  return tones;
}

// The time of the first line from `from` on that holds `event`, or -1.
inline double FirstTime(const std::vector<std::string>& trace, std::string_view event,
                        size_t from = 0) {
  for (size_t i = from; i < trace.size(); ++i)
    if (trace[i].find(event) != std::string::npos) return TraceTime(trace[i]);
  return -1;
}

// ---- Running the game ----

// Each test plays in a fresh directory of its own, holding the picture; the
// game reads fall.pic and high.dat from the current one.
class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(directory_.empty()); }

  void WriteHighScoreFile(const std::string& text) {
    std::ofstream(directory_ / "high.dat", std::ios::binary) << text;
  }
  std::optional<std::string> HighScoreFile() const {
    if (!fs::exists(directory_ / "high.dat")) return std::nullopt;
    return ReadFile(directory_ / "high.dat");
  }
  // The number high.dat holds, or INT_MIN.
  int HighScoreInFile() const {
    const std::optional<std::string> text = HighScoreFile();
    int value;
    return text && std::sscanf(text->c_str(), "%d", &value) == 1 ? value : INT_MIN;
  }

  // Runs the program on the headless host; the exit code.
  int Run(HeadlessOptions options) {
    std::string error;
    const int code = RunHeadless(options, &error);
    EXPECT_EQ(error, "");
    return code;
  }

  Scratch scratch_{Scratch::kWithPicture, Scratch::kEnter};
  const fs::path& directory_ = scratch_.dir();
};

// ---- Players ----

// Stands under the figure that is judged next. Each lane advances once a
// tick cycle, lane 1 on the first pass that finds TickCount above 30, lane 2
// above 60, lane 3 above 90 (which starts the next cycle); a figure in its
// lane's last cell is judged at that lane's next advance. Keys pressed at a
// retrace act in the pass that follows it.
struct Bot {
  bool moves = true;
  // Figures of this lane are let fall: it stands elsewhere when one is due.
  int avoid_lane = 0;
  // Keys are kept back until then, so that a press made while the miss
  // sequence waits does not act in the first pass after it.
  uint64_t quiet_until = 0;

  // Lane advances from now until a figure in `cell` of `lane` is judged.
  // A figure in lane 3's first cell or in its hold loop may take longer.
  static int AdvancesToJudgement(int lane, int cell) {
    if (lane == 3) return cell <= 3 ? 4 - cell : cell == 4 ? 3 : 4;
    return LastCell(lane) + 1 - cell;
  }

  // The lane of the figure judged soonest, or 0 when no figure is in view.
  // `ticks` is TickCount as the pass before this retrace found it.
  static int DueLane(const Cells& cells, int32_t ticks) {
    // The lanes in the order of their next advances: those still to
    // advance in this cycle first.
    int order[3], n = 0;
    for (int lane = 1; lane <= 3; ++lane)
      if (ticks <= 30 * lane) order[n++] = lane;
    for (int lane = 1; lane <= 3; ++lane)
      if (ticks > 30 * lane) order[n++] = lane;
    int due = 0, soonest = INT_MAX;
    for (int i = 0; i < 3; ++i) {
      const int lane = order[i];
      for (int cell = 1; cell <= CellsOf(lane); ++cell) {
        if (!cells.lit[lane][cell]) continue;
        const int rank = 3 * (AdvancesToJudgement(lane, cell) - 1) + i;
        if (rank < soonest) soonest = rank, due = lane;
      }
    }
    return due;
  }

  // Where to stand when `lane` is due.
  int StandFor(int lane) const {
    if (lane != avoid_lane) return lane;
    return lane == 1 ? 3 : 1;
  }

  // One step towards where it wants to stand. Nothing while a miss path,
  // a pause or "Game Over" is on the screen.
  void Act(const Screen& screen, HeadlessHost& host) {
    if (MissFrameShown(screen)) quiet_until = screen.time + MachineTimeOf(0.6);
    if (!moves || screen.time < quiet_until || PauseShown(screen) || GameOverShown(screen)) return;
    const int at = CatcherAt(screen);
    const int due = DueLane(LitCells(screen), TickCount);
    if (!at || !due) return;
    const int target = StandFor(due);
    if (target < at) host.Press(kKeyLeft);
    if (target > at) host.Press(kKeyRight);
  }
};

// A bot's round that follows the score and the misses shown, and presses
// Esc once, at the first retrace that `done` holds after the score is
// followed; the bot plays on while the game ends.
struct ScoringBot {
  Bot bot;
  ScoreTracker& tracker;
  int misses = 0;
  bool escaped = false;

  template <typename Done>
  void Act(const Screen& screen, HeadlessHost& host, Done done) {
    tracker.See(screen);
    misses = std::max(misses, MarkersShown(screen));
    if (!escaped && done()) {
      host.Press(kKeyEsc);
      escaped = true;
      return;
    }
    bot.Act(screen, host);
  }
};

// Plays the program from the title: starts a round at the chosen level,
// hands each retrace of the round to `in_round`, ends "Game Over" with Esc
// (or lets it time out) and quits from the title with Esc. A round that
// lasts too long is cut short by closing the program.
struct RoundPlayer {
  enum Phase { kTitle, kStarting, kRound, kGameOver, kQuit };

  bool hard = true;
  bool key_ends_game_over = true;
  double round_limit = 3600;  // machine seconds
  std::function<void(const Screen&, HeadlessHost&)> in_round;

  Phase phase = kTitle;
  uint64_t round_start = 0, game_over_at = 0, title_again_at = 0;
  int score_at_game_over = -1;
  bool high_line_checked = false;
  std::string high_line;  // the title's "High: " line after the round

  void operator()(const Screen& screen, HeadlessHost& host) {
    switch (phase) {
      case kTitle:
        if (TitleShown(screen)) {
          host.Press(hard ? kKeyH : kKeyE);
          phase = kStarting;
        }
        break;
      case kStarting:
        if (!Shown(screen, 255)) break;
        round_start = screen.time;
        phase = kRound;
        [[fallthrough]];
      case kRound:
        if (Seconds(screen.time - round_start) > round_limit) {
          ADD_FAILURE() << "the round went on for over " << round_limit << " s";
          host.Quit();
          phase = kQuit;
          break;
        }
        if (GameOverShown(screen)) {
          game_over_at = screen.time;
          score_at_game_over = ScoreShown(screen);
          phase = kGameOver;
          if (key_ends_game_over) host.Press(kKeyEsc);
          break;
        }
        if (in_round) in_round(screen, host);
        break;
      case kGameOver:
        if (TitleShown(screen)) {
          title_again_at = screen.time;
          if (!high_line.empty()) high_line_checked = TextShown(screen, 125, 155, high_line);
          host.Press(kKeyEsc);
          phase = kQuit;
        }
        break;
      case kQuit:
        break;
    }
  }

  HeadlessPlayer Player() {
    return [this](const Screen& screen, HeadlessHost& host) { (*this)(screen, host); };
  }
};

}  // namespace play
