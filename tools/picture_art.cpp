#include "tools/picture_art.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "game/elements.h"

namespace {

// The LCD window. Every text the game draws on the title and credits
// screens lies inside it, apart from the two ends of the credits' long line,
// which fall on the plain casing beside it.
constexpr int kLcdLeft = 42;
constexpr int kLcdRight = 278;
constexpr int kLcdTop = 8;
constexpr int kLcdBottom = 176;

// Where "Pause" (x 130) and "Game Over" (x 120) are drawn at y 95, shadows
// included, with a little air: no element may be lit under them.
constexpr int kMessageLeft = 126;
constexpr int kMessageRight = 202;
constexpr int kMessageTop = 93;
constexpr int kMessageBottom = 114;

// The three catcher positions, and with them the columns of the three lanes.
constexpr int kColumn[4] = {0, 104, 160, 216};

enum class Flip { kNone, kMirror, kTurn };

uint8_t* Frame;
std::string* Error;

bool IsElement(uint8_t index) {
  return (index >= 1 && index <= 100) || index == kPlayOnlyIndex;
}

void Fail(const std::string& reason) {
  if (Error->empty()) *Error = reason;
}

// Casing paint: anything goes, the frame simply clips.
void Paint(int x, int y, uint8_t index) {
  if (x >= 0 && x < kPictureWidth && y >= 0 && y < kPictureHeight)
    Frame[y * kPictureWidth + x] = index;
}

// Element paint: only on bare LCD, so no two elements share a pixel and no
// element reaches the casing.
void PaintElement(int x, int y, uint8_t index) {
  if (x < kLcdLeft || x > kLcdRight || y < kLcdTop || y > kLcdBottom) {
    Fail("element " + std::to_string(index) + " leaves the LCD");
    return;
  }
  uint8_t& pixel = Frame[y * kPictureWidth + x];
  if (pixel != kBackgroundIndex) {
    Fail("element " + std::to_string(index) + " covers element " + std::to_string(pixel));
    return;
  }
  if (index != kPlayOnlyIndex && x >= kMessageLeft && x <= kMessageRight && y >= kMessageTop &&
      y <= kMessageBottom) {
    Fail("element " + std::to_string(index) + " lies under the Pause and Game Over texts");
    return;
  }
  pixel = index;
}

void Put(int x, int y, uint8_t index) {
  if (IsElement(index))
    PaintElement(x, y, index);
  else
    Paint(x, y, index);
}

void Fill(int left, int top, int right, int bottom, uint8_t index) {
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) Put(x, y, index);
}

// A rectangle with its corners rounded off by a quarter circle of radius r.
void FillRounded(int left, int top, int right, int bottom, int r, uint8_t index) {
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      const int dx = x < left + r ? left + r - x : x > right - r ? x - (right - r) : 0;
      const int dy = y < top + r ? top + r - y : y > bottom - r ? y - (bottom - r) : 0;
      if (dx * dx + dy * dy <= r * r) Put(x, y, index);
    }
}

void FillDisc(int cx, int cy, int r, uint8_t index) {
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x)
      if (x * x + y * y <= r * r + r) Put(cx + x, cy + y, index);
}

// Sprites are drawn as they look: '#' painted, '.' left alone.
template <size_t N>
void DrawSprite(const char* const (&rows)[N], int left, int top, uint8_t index,
                Flip flip = Flip::kNone) {
  const int width = int(std::string_view(rows[0]).size());
  for (size_t r = 0; r < N; ++r) {
    const std::string_view row(rows[r]);
    if (int(row.size()) != width) {
      Fail("a sprite row of element " + std::to_string(index) + " has the wrong width");
      return;
    }
    for (int c = 0; c < width; ++c) {
      if (row[c] != '#') continue;
      const int x = flip == Flip::kNone ? c : width - 1 - c;
      const int y = flip == Flip::kTurn ? int(N) - 1 - int(r) : int(r);
      Put(left + x, top + y, index);
    }
  }
}

// A sprite placed by the column of its middle and its top row.
template <size_t N>
void DrawFigure(const char* const (&rows)[N], int centre, int top, uint8_t index,
                Flip flip = Flip::kNone) {
  const int width = int(std::string_view(rows[0]).size());
  DrawSprite(rows, centre - width / 2, top, index, flip);
}

// The figure that falls: arms thrown up, legs apart, one knee bent so that
// its mirror image shows it tumbling from cell to cell.
const char* const kFaller[] = {
    "##....###....##",  //
    "##...#####...##",  //
    ".##..#####..##.",  //
    "..##..###..##..",  //
    "...##..#..##...",  //
    "....#######....",  //
    ".....#####.....",  //
    ".....#####.....",  //
    ".....#####.....",  //
    "....###.###....",  //
    "...###...###...",  //
    "..###.....##...",  //
    ".###......###..",  //
    "###........##..",  //
    "##.........###.",  //
};

// The catcher holds a basket up over his head.
const char* const kCatcher[] = {
    "##.......................##",  //
    "###########################",  //
    ".#.#.#.#.#.#.#.#.#.#.#.#.#.",  //
    "..#######################..",  //
    "...##.................##...",  //
    "....##......###......##....",  //
    ".....##....#####....##.....",  //
    "......##...#####...##......",  //
    ".......##...###...##.......",  //
    "........##...#...##........",  //
    ".........#########.........",  //
    "..........#######..........",  //
    "...........#####...........",  //
    "...........#####...........",  //
    "...........#####...........",  //
    "..........#######..........",  //
    "..........###.###..........",  //
    "..........##...##..........",  //
    ".........###...###.........",  //
    ".........##.....##.........",  //
    "........###.....###........",  //
    "........##.......##........",  //
    ".......###.......###.......",  //
    "......####.......####......",  //
};

// The missed figure picks itself up and runs off to the left, in two strides.
const char* const kRunnerOpen[] = {
    ".....###.......",  //
    "....#####......",  //
    "....#####......",  //
    ".....###.......",  //
    "......##.......",  //
    "..#########....",  //
    ".##..####.##...",  //
    "##...####..##..",  //
    "......####.....",  //
    ".....##..##....",  //
    "....##....##...",  //
    "...##......##..",  //
    "..##........##.",  //
    ".##..........##",  //
    "##.............",  //
};

const char* const kRunnerClosed[] = {
    ".....###.......",  //
    "....#####......",  //
    "....#####......",  //
    ".....###.......",  //
    "......##.......",  //
    "....######.....",  //
    "...######.#....",  //
    "..#..####..#...",  //
    "......####.....",  //
    "......##.##....",  //
    ".....##...##...",  //
    ".....##....##..",  //
    "....##.....##..",  //
    "....##......##.",  //
    "...###.....###.",  //
};

// Under the hold loop: what sends a figure of lane 3 back up.
const char* const kSpringboard[] = {
    "#####################",  //
    ".#.................#.",  //
    "..#...............#..",  //
    "...#.............#...",  //
};

// One lost figure, for each miss.
const char* const kMarker[] = {
    "...###...",  //
    "...###...",  //
    "....#....",  //
    ".#######.",  //
    "#..###..#",  //
    "...###...",  //
    "...#.#...",  //
    "..##.##..",  //
    ".##...##.",  //
};

// Letters of the casing's label and the LCD's print, 5 wide and 7 high.
struct Letter {
  char name;
  const char* rows[7];
};

const Letter kLetters[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
};

// Letters `scale` times their size, one scaled column apart; returns the width.
int DrawLabel(std::string_view text, int left, int top, int scale, uint8_t index) {
  int x = left;
  for (const char ch : text) {
    const Letter* letter = nullptr;
    for (const Letter& candidate : kLetters)
      if (candidate.name == ch) letter = &candidate;
    if (!letter) {
      Fail(std::string("no letter for '") + ch + "'");
      return 0;
    }
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 5; ++c)
        if (letter->rows[r][c] == '#')
          Fill(x + c * scale, top + r * scale, x + c * scale + scale - 1,
               top + r * scale + scale - 1, index);
    x += 6 * scale;
  }
  return x - left - scale;
}

// One score digit, 11 wide and 19 high, its seven segments as bevelled bars
// three pixels thick that meet only corner to corner.
constexpr int kDigitWidth = 11, kDigitHeight = 19;

void DrawDigit(int left, int top, uint8_t base) {
  constexpr int kWidth = kDigitWidth, kHeight = kDigitHeight, kMiddle = kHeight / 2;
  auto bar = [&](int segment, int row) {  // horizontal, centred on `row`
    for (int x = left + 2; x <= left + kWidth - 3; ++x) PaintElement(x, row, base + segment);
    for (int x = left + 3; x <= left + kWidth - 4; ++x) {
      PaintElement(x, row - 1, base + segment);
      PaintElement(x, row + 1, base + segment);
    }
  };
  auto post = [&](int segment, int column, int from, int to) {  // vertical
    for (int y = from; y <= to; ++y) PaintElement(column, y, base + segment);
    for (int y = from + 1; y <= to - 1; ++y) {
      PaintElement(column - 1, y, base + segment);
      PaintElement(column + 1, y, base + segment);
    }
  };
  const int left_column = left + 1, right_column = left + kWidth - 2;
  bar(1, top + 1);
  post(2, right_column, top + 2, top + kMiddle - 1);
  post(3, right_column, top + kMiddle + 1, top + kHeight - 3);
  bar(4, top + kHeight - 2);
  post(5, left_column, top + kMiddle + 1, top + kHeight - 3);
  post(6, left_column, top + 2, top + kMiddle - 1);
  bar(7, top + kMiddle);
}

// A button with an arrow on it, pointing left (-1) or right (+1).
void DrawArrowButton(const CasingButton& button, int direction) {
  const int cx = button.CentreX(), cy = button.CentreY();
  FillDisc(cx, cy + 2, 14, kCasingBlack);  // its shadow on the casing
  FillDisc(cx, cy, 14, kCasingBlack);
  FillDisc(cx, cy, 12, kFixedOrange);
  for (int dy = -6; dy <= 6; ++dy) {
    const int reach = 9 - (dy < 0 ? -dy : dy) * 3 / 2;  // from the flat side to the tip
    for (int d = 0; d <= reach; ++d) Paint(cx + direction * (d - 4), cy + dy, kCasingBlack);
  }
}

void DrawCasing() {
  std::memset(Frame, kCasingBlack, kPictureSize);
  FillRounded(0, 0, kPictureWidth - 1, kPictureHeight - 1, 14, kFixedBlue);

  // The window's frame: black, orange, black, then the glass.
  Fill(kLcdLeft - 6, kLcdTop - 6, kLcdRight + 6, kLcdBottom + 6, kCasingBlack);
  Fill(kLcdLeft - 5, kLcdTop - 5, kLcdRight + 5, kLcdBottom + 5, kFixedOrange);
  Fill(kLcdLeft - 1, kLcdTop - 1, kLcdRight + 1, kLcdBottom + 1, kCasingBlack);
  Fill(kLcdLeft, kLcdTop, kLcdRight, kLcdBottom, kBackgroundIndex);

  // Speaker slots on the left, above the button.
  for (int y = 22; y <= 62; y += 8) Fill(8, y, 28, y + 2, kCasingBlack);

  // Two small green keys on the right, as the device's own start keys.
  for (int y : {20, 40}) {
    FillRounded(290, y, 314, y + 9, 4, kCasingBlack);
    FillRounded(291, y + 1, 313, y + 7, 3, kFixedGreen);
  }

  DrawArrowButton(kLeftButton, -1);
  DrawArrowButton(kRightButton, +1);

  // The label below the window, with green stripes to either side of it.
  const int label_width = 9 * 12 - 2;
  const int label_left = (kPictureWidth - label_width) / 2;
  DrawLabel("FALLDOWNS", label_left + 1, kLcdBottom + 9, 2, kCasingBlack);
  DrawLabel("FALLDOWNS", label_left, kLcdBottom + 8, 2, kFixedOrange);
  Fill(kLcdLeft - 6, kLcdBottom + 13, label_left - 8, kLcdBottom + 15, kFixedGreen);
  Fill(label_left + label_width + 7, kLcdBottom + 13, kLcdRight + 6, kLcdBottom + 15, kFixedGreen);
}

struct Placed {
  uint8_t index;
  int centre;
  int top;
  Flip flip;
};

// The lanes fall faster as they go down; the cells of each lane end right
// above the catcher's basket. Lane 2 skips the band where "Pause" and
// "Game Over" are written.
const Placed kFallers[] = {
    {LaneCellIndex(1, 1), kColumn[1] - 2, 24, Flip::kNone},
    {LaneCellIndex(1, 2), kColumn[1] + 2, 42, Flip::kMirror},
    {LaneCellIndex(1, 3), kColumn[1] - 2, 63, Flip::kNone},
    {LaneCellIndex(1, 4), kColumn[1] + 2, 88, Flip::kMirror},
    {LaneCellIndex(1, 5), kColumn[1], 116, Flip::kNone},
    {LaneCellIndex(2, 1), kColumn[2] + 2, 24, Flip::kMirror},
    {LaneCellIndex(2, 2), kColumn[2] - 2, 46, Flip::kNone},
    {LaneCellIndex(2, 3), kColumn[2] + 2, 76, Flip::kMirror},
    {LaneCellIndex(2, 4), kColumn[2], 116, Flip::kNone},
    {LaneCellIndex(3, 1), kColumn[3] - 2, 24, Flip::kNone},
    {LaneCellIndex(3, 2), kColumn[3] + 2, 62, Flip::kMirror},
    {LaneCellIndex(3, 3), kColumn[3], 116, Flip::kNone},
    // The hold loop: out to the right onto the springboard, and back up.
    {LaneCellIndex(3, 4), kColumn[3] + 24, 37, Flip::kMirror},
    {LaneCellIndex(3, 5), kColumn[3] + 42, 56, Flip::kNone},
};

// Each miss runs from the landing under its lane: frame 1 under lane 3,
// 2 under lane 2, 3 under lane 1, and on out at the left.
constexpr int kRunnerTop = 159;
const Placed kRunners[] = {
    {kMissPathIndex + 1, kColumn[3], kRunnerTop, Flip::kNone},
    {kMissPathIndex + 2, kColumn[2], kRunnerTop, Flip::kNone},
    {kMissPathIndex + 3, kColumn[1], kRunnerTop, Flip::kNone},
    {kMissPathIndex + 4, 84, kRunnerTop, Flip::kNone},
    {kMissPathIndex + 5, 67, kRunnerTop, Flip::kNone},
    {kMissPathIndex + 6, 50, kRunnerTop, Flip::kNone},
};

void DrawElements() {
  for (const Placed& cell : kFallers)
    DrawFigure(kFaller, cell.centre, cell.top, cell.index, cell.flip);

  for (int position = 1; position <= 3; ++position)
    DrawFigure(kCatcher, kColumn[position], 132, uint8_t(kCatcherIndex + position));

  for (const Placed& frame : kRunners) {
    if (frame.index % 2)
      DrawFigure(kRunnerOpen, frame.centre, frame.top, frame.index);
    else
      DrawFigure(kRunnerClosed, frame.centre, frame.top, frame.index);
  }

  for (int miss = 1; miss <= 4; ++miss)
    DrawFigure(kMarker, 50 + 11 * (miss - 1), 12, uint8_t(kMissMarkerIndex + miss));

  // The score in the top right corner, clear of where lane 3's figures enter.
  const int score_left = kLcdRight - 2 - 3 * kDigitWidth - 2 * 3;
  DrawDigit(score_left, 11, kHundredsBase);
  DrawDigit(score_left + kDigitWidth + 3, 11, kTensBase);
  DrawDigit(score_left + 2 * (kDigitWidth + 3), 11, kUnitsBase);

  // Shown only in play: the catcher's walkway, the street below it where a
  // missed figure lands, and the print under the miss markers.
  for (int x = kLcdLeft + 2; x <= kLcdRight - 2; ++x) {
    if (x >= kColumn[1] - 20 && x <= kColumn[3] + 20) PaintElement(x, 157, kPlayOnlyIndex);
    PaintElement(x, kRunnerTop + 16, kPlayOnlyIndex);
  }
  DrawLabel("MISS", 55, 23, 1, kPlayOnlyIndex);
  DrawSprite(kSpringboard, kColumn[3] + 42 - 10, 72, kPlayOnlyIndex);
}

}  // namespace

bool DrawPlayfield(uint8_t* frame, std::string* error) {
  Frame = frame;
  Error = error;
  error->clear();
  DrawCasing();
  DrawElements();
  return error->empty();
}

void PreviewPalette(bool elements_shown, uint8_t* palette) {
  InitPalette();  // the game's start-up colours
  std::memcpy(palette, PaletteBuffer, sizeof PaletteBuffer);
  for (int index = 0; index < 256; ++index) {
    if (!IsElement(uint8_t(index))) continue;
    for (int c = 0; c < 3; ++c) palette[index * 3 + c] = elements_shown ? 0 : PaletteBuffer[c];
  }
}
