#include "tools/picture_art.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "game/elements.h"

namespace {

// The LCD window.
constexpr int kLcdLeft = 42;
constexpr int kLcdRight = 278;
constexpr int kLcdTop = 8;
constexpr int kLcdBottom = 176;

// The window's wings: the credits' one line wider than the LCD runs across
// them on plain glass, so none of its shadow pixels falls on the frame.
constexpr int kWingLeft = 16;
constexpr int kWingRight = 309;
constexpr int kWingTop = 98;
constexpr int kWingBottom = 118;

// Where "Pause" (x 130) and "Game Over" (x 120) are drawn at y 95, shadows
// included, with a little air: no element may be lit under them.
constexpr int kMessageLeft = 126;
constexpr int kMessageRight = 202;
constexpr int kMessageTop = 93;
constexpr int kMessageBottom = 114;

// The three catcher positions, and with them the columns of the three lanes.
constexpr int kColumn[4] = {0, 100, 156, 212};

// Height is steps to go: a figure that is judged at the next advance of
// its lane floats right over the nets, one with five to go at the top.
// Each row is the middle of the figures' outlines; the last drop is the
// long one, past the band where "Pause" and "Game Over" are written.
constexpr int kStepRow[6] = {0, 123, 84, 62, 40, 18};

// Where the catchers stand and the missed figure runs.
constexpr int kFloorRow = 157;
constexpr int kStreetRow = 175;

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
    Fail("element " + std::to_string(index) + " at " + std::to_string(x) + "," + std::to_string(y) +
         " covers element " + std::to_string(pixel));
    return;
  }
  if (x >= kMessageLeft && x <= kMessageRight && y >= kMessageTop && y <= kMessageBottom) {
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

// One dot of a guide, the faint print that shows a path: it gives way to
// whatever is drawn there already.
void PaintDot(int x, int y) {
  if (Frame[y * kPictureWidth + x] == kBackgroundIndex) PaintElement(x, y, kPlayOnlyIndex);
}

// A dotted guide, one dot every `step` pixels.
void DrawDots(int x0, int y0, int x1, int y1, int step) {
  const int length = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int d = 0; d <= length; d += step)
    PaintDot(x0 + (x1 - x0) * d / length, y0 + (y1 - y0) * d / length);
}

// A shape as it is painted: rows of '#' lit and '.' left alone.
struct Shape {
  int width = 0, height = 0;
  std::vector<std::string> rows;
};

template <size_t N>
Shape ShapeOf(const char* const (&rows)[N]) {
  Shape shape;
  shape.height = int(N);
  shape.width = int(std::string_view(rows[0]).size());
  for (const char* row : rows) {
    if (int(std::string_view(row).size()) != shape.width) Fail("a sprite row has the wrong width");
    shape.rows.emplace_back(row);
  }
  return shape;
}

Shape Mirrored(Shape shape) {
  for (std::string& row : shape.rows) row.assign(row.rbegin(), row.rend());
  return shape;
}

Shape Turned(const Shape& shape) {  // upside down
  Shape turned = shape;
  std::reverse(turned.rows.begin(), turned.rows.end());
  return turned;
}

Shape OnItsSide(const Shape& shape) {  // a quarter turn clockwise
  Shape side;
  side.width = shape.height;
  side.height = shape.width;
  for (int r = 0; r < side.height; ++r) {
    side.rows.emplace_back(side.width, '.');
    for (int c = 0; c < side.width; ++c) side.rows[r][c] = shape.rows[shape.height - 1 - c][r];
  }
  return side;
}

// Placed by its top-left corner.
void DrawShape(const Shape& shape, int left, int top, uint8_t index) {
  for (int r = 0; r < shape.height; ++r)
    for (int c = 0; c < shape.width; ++c)
      if (shape.rows[r][c] == '#') Put(left + c, top + r, index);
}

// Placed by the middle of its outline.
void DrawCentred(const Shape& shape, int centre_x, int centre_y, uint8_t index) {
  DrawShape(shape, centre_x - (shape.width - 1) / 2, centre_y - (shape.height - 1) / 2, index);
}

// Standing on `ground`, the row right under its feet, by its middle column.
void DrawStanding(const Shape& shape, int centre_x, int ground, uint8_t index) {
  DrawShape(shape, centre_x - (shape.width - 1) / 2, ground - shape.height, index);
}

// Figures are filled limbs and a filled dot for a head, as an LCD
// segment is drawn. Drawn facing right; lane 3 dives off the other way.

// On the end of the board, arms up, about to go; upside down, it dives.
const char* const kLeaving[] = {
    "##....###....##",  //
    ".##..#####..##.",  //
    "..##.#####.##..",  //
    "...#.#####.#...",  //
    "...##.###.##...",  //
    "....##.#.##....",  //
    ".....#####.....",  //
    ".....#####.....",  //
    ".....#####.....",  //
    ".....#####.....",  //
    "......###......",  //
    ".....##.##.....",  //
    ".....##.##.....",  //
    ".....##.##.....",  //
    ".....##.##.....",  //
    ".....##.###....",  //
};

// Spread out, tumbling; turned on its side further down.
const char* const kSpread[] = {
    "##....###....##",  //
    ".##..#####..##.",  //
    "..##.#####.##..",  //
    "...##.###.##...",  //
    "....#######....",  //
    ".....#####.....",  //
    ".....#####.....",  //
    ".....#####.....",  //
    ".....#####.....",  //
    "....###.###....",  //
    "....##...##....",  //
    "...###...###...",  //
    "...##.....##...",  //
    "..###.....###..",  //
    "..##.......##..",  //
    ".###.......###.",  //
};

// Seat first, arms up: about to land in the net.
const char* const kLanding[] = {
    "##....###......",  //
    ".##..#####.....",  //
    "..##.#####.....",  //
    "...#.#####.....",  //
    "...##.###......",  //
    "....##.#.......",  //
    ".....####......",  //
    ".....####......",  //
    ".....####......",  //
    ".....##########",  //
    ".....##########",  //
    ".............##",  //
    ".............##",  //
    ".............##",  //
};

// Knees bent on the springboard's bed.
const char* const kCrouching[] = {
    "......###......",  //
    ".....#####.....",  //
    ".....#####.....",  //
    "......###......",  //
    ".......#.......",  //
    "....#######....",  //
    "...#########...",  //
    "..##.#####.##..",  //
    ".##..#####..##.",  //
    ".....#####.....",  //
    "....###.###....",  //
    "...###...###...",  //
    "..###.....###..",  //
    "..##.......##..",  //
    "...##.....##...",  //
    "...###...###...",  //
};

// The missed figure on its feet again, running off to the left.
const char* const kRunningOpen[] = {
    "...###.........",  //
    "..#####........",  //
    "..#####........",  //
    "...###.........",  //
    "....##.........",  //
    "..######.......",  //
    ".##.#####......",  //
    "##...####.##...",  //
    "......####.##..",  //
    ".....######....",  //
    "....##....##...",  //
    "...##......##..",  //
    "..##........##.",  //
    ".##..........##",  //
    "##............#",  //
};

const char* const kRunningClosed[] = {
    "...###.........",  //
    "..#####........",  //
    "..#####........",  //
    "...###.........",  //
    "....##.........",  //
    "...#####.......",  //
    "..#######......",  //
    ".##.####.#.....",  //
    "##..####..#....",  //
    ".....####......",  //
    ".....##.##.....",  //
    "....##..##.....",  //
    "....##...##....",  //
    "...##....##....",  //
    "..###....###...",  //
};

// The catcher holds the net up over his head.
const char* const kCatcher[] = {
    "##.........................##",  //
    "#############################",  //
    ".#.#.#.#.#.#.#.#.#.#.#.#.#.#.",  //
    "..#.#.#.#.#.#.#.#.#.#.#.#.#..",  //
    "...#######################...",  //
    ".....##......###......##.....",  //
    "......##....#####....##......",  //
    ".......##...#####...##.......",  //
    "........##..#####..##........",  //
    ".........##..###..##.........",  //
    "..........#########..........",  //
    "..........#########..........",  //
    "...........#######...........",  //
    "...........#######...........",  //
    "...........#######...........",  //
    "...........#######...........",  //
    "...........###.###...........",  //
    "..........###...###..........",  //
    "..........###...###..........",  //
    ".........###.....###.........",  //
    ".........###.....###.........",  //
    "........###.......###........",  //
    "........###.......###........",  //
    ".......####.......####.......",  //
};

// The sky the boards stand in.
const char* const kCloud[] = {
    ".....###...........",  //
    "...##...##.###.....",  //
    "..#.......#...#....",  //
    ".#.............##..",  //
    "#................#.",  //
    ".#################.",  //
};

// One lost figure, for each miss.
const char* const kMarker[] = {
    "...###...",  //
    "..#####..",  //
    "..#####..",  //
    "...###...",  //
    "##.###.##",  //
    ".#######.",  //
    "...###...",  //
    "...###...",  //
    "..##.##..",  //
    "..##.##..",  //
    ".##...##.",  //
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
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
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

// How far (in rings of pixels) a point lies outside the window, 0 inside.
int WindowDistance(int x, int y) {
  auto outside = [x, y](int left, int top, int right, int bottom) {
    const int dx = x < left ? left - x : x > right ? x - right : 0;
    const int dy = y < top ? top - y : y > bottom ? y - bottom : 0;
    return std::max(dx, dy);
  };
  return std::min(outside(kLcdLeft, kLcdTop, kLcdRight, kLcdBottom),
                  outside(kWingLeft, kWingTop, kWingRight, kWingBottom));
}

void DrawCasing() {
  std::memset(Frame, kCasingBlack, kPictureSize);
  FillRounded(0, 0, kPictureWidth - 1, kPictureHeight - 1, 14, kFixedBlue);
  // The face plate stands off the casing's shell: a one-pixel shadow one
  // pixel in from the lower and right edges, as light from the top left
  // leaves it.
  const std::vector<uint8_t> casing(Frame, Frame + kPictureSize);
  auto on_casing = [&casing](int x, int y) {
    return x < kPictureWidth && y < kPictureHeight && casing[y * kPictureWidth + x] == kFixedBlue;
  };
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x)
      if (on_casing(x, y) && on_casing(x + 1, y + 1) && !on_casing(x + 2, y + 2))
        Paint(x, y, kCasingBlack);

  // The window's frame: black, orange, black, then the glass, and the
  // frame's own shadow below and to the right of it.
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x) {
      const int d = WindowDistance(x, y);
      if (d == 0)
        Paint(x, y, kBackgroundIndex);
      else if (d == 1 || d == 6)
        Paint(x, y, kCasingBlack);
      else if (d <= 5)
        Paint(x, y, kFixedOrange);
      else if (WindowDistance(x - 1, y - 1) <= 6)
        Paint(x, y, kCasingBlack);
    }

  // Speaker slots on the left, above the wing.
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

// A ladder up to a diving board at `board` (two rows): two rails and a
// rung every fourth row, from the floor to a hand rail over the board.
void DrawLadder(int left, int board, int hand_rail) {
  for (int y = board - hand_rail; y < kFloorRow; ++y) {
    if (y == board || y == board + 1) continue;
    PaintElement(left, y, kPlayOnlyIndex);
    PaintElement(left + 5, y, kPlayOnlyIndex);
    if ((kFloorRow - y) % 4 == 2)
      for (int x = left + 1; x <= left + 4; ++x) PaintElement(x, y, kPlayOnlyIndex);
  }
}

// A lane's first cell stands on the end of its board, high on a ladder:
// the higher the board, the more steps its figures have to go.
struct Board {
  int lane;
  int ladder;  // the ladder's left rail
  bool facing_left;
  int hand_rail;  // rows over the board; none on lane 3's, under the misses
};

const Board kBoards[] = {{1, 74, false, 6}, {2, 119, false, 6}, {3, 228, true, 0}};

int LastCell(int lane) {
  return lane == 1 ? 5 : lane == 2 ? 4 : 3;
}

// The figure of a lane's cell, in the pose that tells its steps to go:
// leaving from the board, tumbling, on its side, diving head first, and
// seat first over the net.
Shape LaneFigure(int lane, int cell) {
  const int steps = LastCell(lane) + 1 - cell;
  Shape figure = cell == 1    ? ShapeOf(kLeaving)
                 : steps == 1 ? ShapeOf(kLanding)
                 : steps == 2 ? Turned(ShapeOf(kLeaving))
                 : steps == 3 ? OnItsSide(ShapeOf(kSpread))
                              : ShapeOf(kSpread);
  return lane == 3 ? Mirrored(figure) : figure;
}

void DrawLanes() {
  for (int lane = 1; lane <= 3; ++lane)
    for (int cell = 1; cell <= LastCell(lane); ++cell)
      DrawCentred(LaneFigure(lane, cell), kColumn[lane], kStepRow[LastCell(lane) + 1 - cell],
                  LaneCellIndex(lane, cell));

  // The boards, each right under the feet of its lane's first figure.
  for (const Board& board : kBoards) {
    const Shape first = LaneFigure(board.lane, 1);
    const int row = kStepRow[LastCell(board.lane)] + first.height / 2 + 1;
    const int tip = board.facing_left ? kColumn[board.lane] - first.width / 2 - 2
                                      : kColumn[board.lane] + first.width / 2 + 2;
    // Lane 3's board reaches on past its ladder: the way to the springboard.
    const int from = std::min(tip, board.ladder);
    const int to = board.facing_left ? board.ladder + 8 : tip;
    Fill(from, row, to, row + 1, kPlayOnlyIndex);
    DrawLadder(board.ladder, row, board.hand_rail);
  }
}

// The hold loop: lane 3's figure jumps from its board onto the springboard
// beside it (cell 4, on the bed) and bounces up high (cell 5).
constexpr int kSpringCentre = 250;
constexpr int kBedRow = 151;       // where the bed gives under the feet
constexpr int kBounceTopRow = 76;  // the middle of cell 5's outline

void DrawHoldLoop() {
  const Shape bed_figure = ShapeOf(kCrouching);
  DrawStanding(bed_figure, kSpringCentre, kBedRow, LaneCellIndex(3, 4));
  const Shape high = ShapeOf(kSpread);
  DrawCentred(high, kSpringCentre, kBounceTopRow, LaneCellIndex(3, 5));

  // The springboard seen from the side: its bed giving under the figure's
  // feet, the frame's ends raised a little, a leg at each end.
  for (int x = kSpringCentre - 14; x <= kSpringCentre + 14; ++x) {
    const bool under_feet = std::abs(x - kSpringCentre) <= 6;
    PaintElement(x, under_feet ? kBedRow : kBedRow - 1, kPlayOnlyIndex);
  }
  for (int x = kSpringCentre - 7; x <= kSpringCentre + 7; x += 14)
    PaintElement(x, kBedRow, kPlayOnlyIndex);
  for (int side : {-1, 1}) {
    const int leg = kSpringCentre + side * 12;
    for (int y = kBedRow; y < kFloorRow; ++y) PaintElement(leg, y, kPlayOnlyIndex);
    PaintElement(leg + side, kFloorRow - 1, kPlayOnlyIndex);
    const int end = leg + 2 * side;
    Fill(std::min(end, end + side), kBedRow - 2, std::max(end, end + side), kBedRow - 2,
         kPlayOnlyIndex);
  }

  // The faint guide of the bounce: off the back of lane 3's board down
  // onto the bed, and up from the bed to the top of the bounce.
  for (int i = 0; i <= 16; ++i)
    PaintDot(kBoards[2].ladder + 8 + 9 * i * i / 256, kStepRow[3] + 8 + 4 * i);
  DrawDots(kSpringCentre, kBounceTopRow + high.height / 2 + 3, kSpringCentre,
           kBedRow - bed_figure.height - 3, 4);
}

// Each miss lands under its lane: frame 1 under lane 3, 2 under lane 2,
// 3 under lane 1, and runs off out of the exit on the left.
constexpr int kRunnerColumn[7] = {0, kColumn[3], kColumn[2], kColumn[1], 85, 69, 52};

void DrawMissPath() {
  for (int frame = 1; frame <= 6; ++frame) {
    const Shape runner = frame % 2 ? ShapeOf(kRunningOpen) : ShapeOf(kRunningClosed);
    DrawStanding(runner, kRunnerColumn[frame], kStreetRow, uint8_t(kMissPathIndex + frame));
  }
  // The exit: a doorway with its sign over it.
  Fill(43, kStreetRow - 21, 61, kStreetRow - 20, kPlayOnlyIndex);
  Fill(43, kStreetRow - 19, 44, kStreetRow - 1, kPlayOnlyIndex);
  Fill(60, kStreetRow - 19, 61, kStreetRow - 1, kPlayOnlyIndex);
  DrawLabel("EXIT", 43, kStreetRow - 30, 1, kPlayOnlyIndex);
}

void DrawElements() {
  DrawLanes();
  DrawHoldLoop();

  const Shape catcher = ShapeOf(kCatcher);
  for (int position = 1; position <= 3; ++position)
    DrawStanding(catcher, kColumn[position], kFloorRow, uint8_t(kCatcherIndex + position));

  DrawMissPath();

  // The score in the top right corner, the misses under it.
  const int score_left = kLcdRight - 2 - 3 * kDigitWidth - 2 * 3;
  DrawDigit(score_left, 11, kHundredsBase);
  DrawDigit(score_left + kDigitWidth + 3, 11, kTensBase);
  DrawDigit(score_left + 2 * (kDigitWidth + 3), 11, kUnitsBase);
  DrawLabel("MISS", kLcdRight - 47, 34, 2, kPlayOnlyIndex);
  const Shape marker = ShapeOf(kMarker);
  for (int miss = 1; miss <= 4; ++miss)
    DrawShape(marker, kLcdRight - 47 + 12 * (miss - 1), 50, uint8_t(kMissMarkerIndex + miss));

  DrawShape(ShapeOf(kCloud), 47, 44, kPlayOnlyIndex);
  DrawShape(ShapeOf(kCloud), 170, 13, kPlayOnlyIndex);

  // The floor the catchers stand on, and the street in front of it.
  for (int x = kColumn[1] - 24; x <= kSpringCentre + 16; ++x)
    PaintElement(x, kFloorRow, kPlayOnlyIndex);
  for (int x = kLcdLeft + 1; x <= kLcdRight - 1; ++x) PaintElement(x, kStreetRow, kPlayOnlyIndex);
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
