// The playfield picture as the build draws it: every element where the game
// and a player expect it, and calm ground under the game's texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "game/elements.h"
#include "host/headless/headless.h"
#include "host/png.h"
#include "scratch.h"

namespace {

// The cell each lane's fall path ends in, where its figures are judged:
// lane 3's cells past it are its hold loop.
constexpr int kPathCells[4] = {0, 5, 4, 3};

// Every element of the element map, in index order.
std::vector<uint8_t> ElementIndices() {
  std::vector<uint8_t> indices;
  for (int position = 1; position <= 3; ++position) indices.push_back(kCatcherIndex + position);
  for (int lane = 1; lane <= 3; ++lane)
    for (int cell = 1; cell <= LaneCellCount(lane); ++cell)
      indices.push_back(LaneCellIndex(lane, cell));
  for (int frame = 1; frame <= 6; ++frame) indices.push_back(kMissPathIndex + frame);
  for (int miss = 1; miss <= 4; ++miss) indices.push_back(kMissMarkerIndex + miss);
  for (int base : {kHundredsBase, kTensBase, kUnitsBase})
    for (int segment = 1; segment <= 7; ++segment) indices.push_back(uint8_t(base + segment));
  indices.push_back(kPlayOnlyIndex);
  return indices;
}

bool IsElement(uint8_t index) {
  static const std::vector<uint8_t> elements = ElementIndices();
  return std::find(elements.begin(), elements.end(), index) != elements.end();
}

// Where an index is painted: its bounding box, centre and pixel count.
struct Extent {
  int left = 320, right = -1, top = 200, bottom = -1, pixels = 0;
  double sum_x = 0, sum_y = 0;
  void Add(int x, int y) {
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
    ++pixels, sum_x += x, sum_y += y;
  }
  void Add(const Extent& other) {
    left = std::min(left, other.left), right = std::max(right, other.right);
    top = std::min(top, other.top), bottom = std::max(bottom, other.bottom);
    pixels += other.pixels, sum_x += other.sum_x, sum_y += other.sum_y;
  }
  double X() const { return sum_x / pixels; }
  double Y() const { return sum_y / pixels; }
};

class PictureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string bytes = ReadFile(FALLDOWNS_PICTURE);
    picture_.assign(bytes.begin(), bytes.end());
    extents_.assign(256, Extent());
    if (picture_.size() < 64000) return;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) extents_[Pixel(x, y)].Add(x, y);
  }

  void SetUp() override { ASSERT_EQ(picture_.size(), 64000u) << FALLDOWNS_PICTURE; }

  static uint8_t Pixel(int x, int y) { return picture_[y * 320 + x]; }
  static const Extent& Of(int index) { return extents_[index]; }

  // What a player reads from a score digit whose lit segments are `lit`
  // (bit s - 1 for segment s): each of the seven places of a seven-segment
  // digit is looked at within the digit's outline, by position alone.
  static int ReadDigit(int base, uint8_t lit) {
    Extent digit;
    for (int segment = 1; segment <= 7; ++segment) digit.Add(Of(base + segment));
    struct Place {
      double left, right, top, bottom;
    };
    // Top, upper right, lower right, bottom, lower left, upper left, middle.
    const Place places[7] = {{0.3, 0.7, 0.0, 0.12}, {0.8, 1.0, 0.2, 0.4}, {0.8, 1.0, 0.6, 0.8},
                             {0.3, 0.7, 0.88, 1.0}, {0.0, 0.2, 0.6, 0.8}, {0.0, 0.2, 0.2, 0.4},
                             {0.3, 0.7, 0.45, 0.55}};
    int seen = 0;
    for (int place = 0; place < 7; ++place) {
      const Place& p = places[place];
      const double width = digit.right - digit.left, height = digit.bottom - digit.top;
      for (int y = digit.top; y <= digit.bottom; ++y)
        for (int x = digit.left; x <= digit.right; ++x) {
          const double u = (x - digit.left) / width, v = (y - digit.top) / height;
          const int index = Pixel(x, y);
          if (u >= p.left && u <= p.right && v >= p.top && v <= p.bottom && index > base &&
              index <= base + 7 && (lit >> (index - base - 1) & 1))
            seen |= 1 << place;
        }
    }
    // The seven-segment shapes of 0 to 9, as a player knows them.
    const int shapes[10] = {0b0111111, 0b0000110, 0b1011011, 0b1001111, 0b1100110,
                            0b1101101, 0b1111101, 0b0000111, 0b1111111, 0b1101111};
    for (int value = 0; value < 10; ++value)
      if (shapes[value] == seen) return value;
    return seen == 0 ? -1 : -2;  // blank, or no digit at all
  }

  // Whether every foot of a figure rests on the play-only print: each of
  // its lowest pixels has element 255 right under it.
  static bool StandsOnThePrint(int index) {
    const Extent& figure = Of(index);
    for (int x = figure.left; x <= figure.right; ++x)
      if (Pixel(x, figure.bottom) == index && Pixel(x, figure.bottom + 1) != kPlayOnlyIndex)
        return false;
    return true;
  }

  static std::vector<uint8_t> picture_;
  static std::vector<Extent> extents_;
};

std::vector<uint8_t> PictureTest::picture_;
std::vector<Extent> PictureTest::extents_;

TEST_F(PictureTest, UsesOnlyElementsBackgroundFixedColoursAndBlack) {
  std::set<int> stray;
  for (int index = 1; index < 256; ++index) {
    if (!Of(index).pixels || IsElement(uint8_t(index))) continue;
    const bool fixed_colour = index >= kFixedGreen && index <= kFixedBlue;
    const bool fixed_black = (index >= 101 && index <= 199) || (index >= 203 && index <= 219) ||
                             (index >= 241 && index <= 254);
    if (!fixed_colour && !fixed_black) stray.insert(index);
  }
  // Spare indices up to 100 are hidden in play and text reds would glow.
  EXPECT_TRUE(stray.empty()) << "first stray index " << *stray.begin();
  EXPECT_GT(Of(kBackgroundIndex).pixels, 320 * 200 / 3) << "the LCD is most of the picture";
}

TEST_F(PictureTest, PaintsEveryElementAsAVisibleShape) {
  for (uint8_t index : ElementIndices()) {
    SCOPED_TRACE("element " + std::to_string(index));
    // A digit segment is a bar of a dozen pixels or more, a figure many more:
    // no element is a stray speck.
    EXPECT_GE(Of(index).pixels, 12);
    // Elements sit on the LCD: none touches the frame's edge.
    EXPECT_GT(Of(index).left, 0);
    EXPECT_LT(Of(index).right, 319);
  }
}

TEST_F(PictureTest, DigitsReadAsTheGameLightsThem) {
  for (int base : {kHundredsBase, kTensBase, kUnitsBase}) {
    SCOPED_TRACE("digit base " + std::to_string(base));
    for (int value = 0; value < 10; ++value)
      EXPECT_EQ(ReadDigit(base, DigitSegments[value]), value) << "shown " << value;
    EXPECT_EQ(ReadDigit(base, 0), -1) << "a blank digit shows nothing";
  }
  // 1 lights only the right-hand posts; 8 covers all of 0 and adds the middle.
  const Extent& top = Of(kUnitsBase + 1);
  for (int segment : {2, 3}) EXPECT_GT(Of(kUnitsBase + segment).left, top.X());
  const Extent& middle = Of(kUnitsBase + 7);
  EXPECT_GT(middle.top, Of(kUnitsBase + 1).bottom);
  EXPECT_LT(middle.bottom, Of(kUnitsBase + 4).top);
  // Hundreds, tens, units from left to right on one row.
  EXPECT_LT(Of(kHundredsBase + 4).right, Of(kTensBase + 4).left);
  EXPECT_LT(Of(kTensBase + 4).right, Of(kUnitsBase + 4).left);
  EXPECT_EQ(Of(kHundredsBase + 1).top, Of(kUnitsBase + 1).top);
}

TEST_F(PictureTest, FiguresFallDownTheirLaneIntoTheCatchersNet) {
  // The fall paths: lane 3 falls through cells 1 to 3 only.
  for (int lane = 1; lane <= 3; ++lane) {
    SCOPED_TRACE("lane " + std::to_string(lane));
    const Extent& catcher = Of(kCatcherIndex + lane);
    for (int cell = 1; cell < kPathCells[lane]; ++cell)
      EXPECT_LT(Of(LaneCellIndex(lane, cell)).bottom, Of(LaneCellIndex(lane, cell + 1)).top)
          << "cell " << cell << " lies above the next";
    const Extent& last = Of(LaneCellIndex(lane, kPathCells[lane]));
    EXPECT_LT(last.bottom, catcher.top);
    EXPECT_GT(last.X(), catcher.left);
    EXPECT_LT(last.X(), catcher.right);
    if (lane > 1) {
      EXPECT_GT(catcher.left, Of(kCatcherIndex + lane - 1).right);
    }
    EXPECT_EQ(catcher.top, Of(kCatcherIndex + 1).top) << "the catchers stand in one row";
  }
  // The hold loop lies beside lane 3's path, below where figures enter, on
  // a bounce: cell 5 high over cell 4.
  Extent path;
  for (int cell = 1; cell <= 3; ++cell) path.Add(Of(LaneCellIndex(3, cell)));
  for (int cell = 4; cell <= 5; ++cell) {
    const Extent& loop = Of(LaneCellIndex(3, cell));
    EXPECT_GT(loop.left, path.right) << "cell " << cell;
    EXPECT_GT(loop.top, Of(LaneCellIndex(3, 1)).top) << "cell " << cell;
  }
  const Extent &low = Of(LaneCellIndex(3, 4)), &high = Of(LaneCellIndex(3, 5));
  EXPECT_LT(high.bottom, low.top);
  EXPECT_GT(high.right, low.X());
  EXPECT_LT(high.left, low.X());
  EXPECT_TRUE(StandsOnThePrint(LaneCellIndex(3, 4))) << "cell 4 stands on the springboard's bed";
}

// Cells judged after the same number of advances of their lane share a
// height (the middle of their outlines), so the lowest figure is the next
// one to land; each lane begins on a board of the play-only print.
TEST_F(PictureTest, HeightShowsTheStepsAFigureHasToGo) {
  double row_of[6] = {};
  for (int steps = 1; steps <= 5; ++steps) {
    SCOPED_TRACE("steps " + std::to_string(steps));
    int cells = 0;
    for (int lane = 1; lane <= 3; ++lane) {
      const int cell = kPathCells[lane] + 1 - steps;
      if (cell < 1) continue;
      const Extent& figure = Of(LaneCellIndex(lane, cell));
      const double middle = (figure.top + figure.bottom) / 2.0;
      if (cells++ == 0) row_of[steps] = middle;
      EXPECT_NEAR(middle, row_of[steps], 0.5) << "lane " << lane << " cell " << cell;
    }
    EXPECT_EQ(cells, steps == 5 ? 1 : steps == 4 ? 2 : 3);
    if (steps > 1) {
      EXPECT_LT(row_of[steps], row_of[steps - 1] - 10) << "more steps sit higher";
    }
  }
  for (int lane = 1; lane <= 3; ++lane) {
    SCOPED_TRACE("lane " + std::to_string(lane));
    // The figure about to be judged floats right over the net.
    const Extent& landing = Of(LaneCellIndex(lane, kPathCells[lane]));
    EXPECT_LE(Of(kCatcherIndex + lane).top - landing.bottom, 4);
    EXPECT_TRUE(StandsOnThePrint(LaneCellIndex(lane, 1))) << "the first stands on its board";
  }
}

TEST_F(PictureTest, AMissedFigureLandsUnderItsLaneAndRunsOffToTheLeft) {
  for (int frame = 1; frame <= 6; ++frame) {
    const Extent& runner = Of(kMissPathIndex + frame);
    EXPECT_GT(runner.top, Of(kCatcherIndex + 1).bottom) << "frame " << frame;
    if (frame > 1) {
      EXPECT_LT(runner.right, Of(kMissPathIndex + frame - 1).left) << "frame " << frame;
    }
  }
  // The first frame a miss plays is 3 for lane 1, 2 for lane 2, 1 for lane 3.
  for (int lane = 1; lane <= 3; ++lane) {
    const Extent& landing = Of(kMissPathIndex + 4 - lane);
    EXPECT_GT(landing.X(), Of(kCatcherIndex + lane).left) << "lane " << lane;
    EXPECT_LT(landing.X(), Of(kCatcherIndex + lane).right) << "lane " << lane;
  }
  for (int miss = 2; miss <= 4; ++miss)
    EXPECT_GT(Of(kMissMarkerIndex + miss).left, Of(kMissMarkerIndex + miss - 1).right);
}

// A text as DrawText lays it out: glyphs from x + 8, shadow one further.
struct Text {
  int x, y;
  std::string text;
  bool in_play;  // drawn while elements are lit
};

const Text kTexts[] = {
    {95, 10, "KOR PRODUCTIONS", false},
    {125, 30, "presents", false},
    {121, 60, "FALLDOWNS", false},
    {60, 100, "[E]asy game", false},
    {60, 120, "[C]redits", false},
    {180, 100, "[H]ard game", false},
    {180, 120, "[Q]uit", false},
    {125, 155, "High: -32768", false},
    {10, 100, "programming and graphics by Oda Brix", false},  // wider than the LCD
    {95, 130, "22 January 2001", false},
    {112, 160, "version 1.1", false},
    {130, 95, "Pause", true},
    {120, 95, "Game Over", true},
};

// Under every text, glyphs and shadow, lies plain background: elements,
// hidden on the title and credits screens, show as the background there;
// under "Pause" and "Game Over", drawn in play, there is no element at all.
TEST_F(PictureTest, TextsFallOnCalmGround) {
  for (const Text& text : kTexts) {
    SCOPED_TRACE(text.text);
    const int left = text.x + 8, right = text.x + 8 * int(text.text.size()) + 8;
    for (int y = text.y; y <= text.y + 16; ++y)
      for (int x = left; x <= right; ++x) {
        const uint8_t index = Pixel(x, y);
        if (text.in_play) {
          ASSERT_EQ(index, kBackgroundIndex) << "at " << x << "," << y;
        } else {
          ASSERT_TRUE(index == kBackgroundIndex || IsElement(index)) << "at " << x << "," << y;
        }
      }
  }
}

// The tool beside the built picture draws the same bytes every time, and
// its previews show the LCD empty and full.
TEST_F(PictureTest, TheToolDrawsTheSamePictureEveryRunWithPreviews) {
  const fs::path built(FALLDOWNS_PICTURE);
  const fs::path tool = built.parent_path() / "make_picture";
  const Scratch scratch(Scratch::kEmpty);
  const fs::path& dir = scratch.dir();
  for (int run = 0; run < 2; ++run) {
    const std::string command = tool.string() + " " + (dir / "fall.pic").string() + " " +
                                (dir / "hidden.png").string() + " " + (dir / "shown.png").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ReadFile(dir / "fall.pic"), ReadFile(built)) << "run " << run;
  }
  for (const bool shown : {false, true}) {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(ReadPng((dir / (shown ? "shown.png" : "hidden.png")).string(), &rgb, &width,
                        &height, &error))
        << error;
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 200);
    const size_t background =
        size_t(std::find(picture_.begin(), picture_.end(), kBackgroundIndex) - picture_.begin());
    for (size_t i = 0; i < 64000; ++i) {
      if (!IsElement(picture_[i])) continue;
      const uint8_t* pixel = &rgb[i * 3];
      if (shown)
        ASSERT_EQ(pixel[0] | pixel[1] | pixel[2], 0) << "element " << int(picture_[i]);
      else
        ASSERT_TRUE(std::equal(pixel, pixel + 3, &rgb[background * 3]))
            << "element " << int(picture_[i]);
    }
  }
}

// A player who watches the screen: on the title the LCD is empty; in play
// he moves under whichever figure is nearest its catch, and reads the score
// off the digits.
TEST_F(PictureTest, APlayerWatchingTheLcdCatchesFiguresAndReadsTheScore) {
  const Scratch scratch(Scratch::kWithPicture, Scratch::kEnter);

  bool title_empty = true, title_seen = false, done = false;
  int score = -1, misses = -1;
  uint64_t last_move = 0;
  HeadlessOptions options;
  options.seed = 1234;
  options.script = "1 press E\n";
  options.player = [&](const Screen& screen, HeadlessHost& host) {
    auto lit = [&](int index) {
      const uint8_t* colour = screen.Colour(uint8_t(index));
      return (colour[0] | colour[1] | colour[2]) == 0;
    };
    const double seconds = double(screen.time) / kMachineHz;
    if (done) return;
    if (seconds < 0.9) {
      // The title: the picture, with the menu's texts over part of the LCD.
      if (std::mismatch(screen.vram, screen.vram + 320 * 6, picture_.data()).first !=
          screen.vram + 320 * 6)
        return;
      title_seen = true;
      for (uint8_t index : ElementIndices()) title_empty &= !lit(index);
      return;
    }
    if (seconds > 40) {
      score = 0;
      for (int base : {kHundredsBase, kTensBase, kUnitsBase}) {
        uint8_t segments = 0;
        for (int segment = 1; segment <= 7; ++segment)
          if (lit(base + segment)) segments |= uint8_t(1 << (segment - 1));
        const int digit = ReadDigit(base, segments);
        score = digit < 0 ? -1 : score < 0 ? -1 : score * 10 + digit;
      }
      misses = 0;
      for (int miss = 1; miss <= 4; ++miss) misses += lit(kMissMarkerIndex + miss);
      host.Quit();
      done = true;
      return;
    }
    // The figure with the fewest cells left to fall decides where to stand.
    int target = 0, nearest = 99;
    for (int lane = 1; lane <= 3; ++lane)
      for (int cell = 1; cell <= LaneCellCount(lane); ++cell) {
        const int left = cell <= kPathCells[lane] ? kPathCells[lane] - cell : kPathCells[lane];
        if (lit(LaneCellIndex(lane, cell)) && left < nearest) nearest = left, target = lane;
      }
    int position = 0;
    for (int p = 1; p <= 3; ++p)
      if (lit(kCatcherIndex + p)) position = p;
    if (!target || !position || target == position) return;
    if (screen.time - last_move < MachineTimeOf(0.12)) return;
    last_move = screen.time;
    host.Press(target < position ? kKeyLeft : kKeyRight);
  };
  std::string error;
  const int code = RunHeadless(options, &error);
  const std::string high = ReadFile(scratch.dir() / "high.dat");
  ASSERT_EQ(code, 0) << error;

  EXPECT_TRUE(title_seen);
  EXPECT_TRUE(title_empty) << "an element shows on the title screen";
  EXPECT_GE(score, 5) << "the digits read as a number, and catching scores";
  // Quitting ends the round; its score, the first, is saved as the best.
  EXPECT_EQ(score, std::atoi(high.c_str())) << "the digits show the game's own score";
  EXPECT_LE(misses, 3) << "the game is still on";
}

}  // namespace
