#include "game/round.h"

#include <algorithm>

#include "game/elements.h"
#include "game/highscore.h"
#include "game/main.h"
#include "machine/keyboard.h"
#include "machine/random.h"
#include "machine/sound.h"
#include "machine/text.h"
#include "machine/timer.h"
#include "machine/video.h"
#include "pc/cpu.h"
#include "pc/speaker.h"

// The state of one game.
static int16_t CatcherPosition;
static int16_t LivesLeft;  // the round ends when it falls below 0
static int16_t Hundreds, Tens, Units;
static int16_t SpawnThreshold;
static bool LaneStepped[4];
static bool MissPending;
static int16_t MissStart;
static bool HoldEntered;
static bool QuitRequested;

// Misses a round forgives: the fourth ends it.
constexpr int16_t kLives = 3;

// How the two falling lanes differ; lane 3 with its hold loop has its own.
// Each lane steps once a cycle of the tick count, lane 1 past `ticks`,
// lane 2 past its own, lane 3 past kLane3Ticks, where the cycle starts anew.
struct Lane {
  int number;
  int16_t catch_position;
  uint16_t cue;
  int16_t miss_start;
  int32_t ticks;
};
constexpr Lane kLane1 = {1, 1, 200, 3, 30};
constexpr Lane kLane2 = {2, 2, 400, 2, 60};
constexpr int32_t kLane3Ticks = 90;

static int32_t Score() {
  return 100 * int32_t(Hundreds) + 10 * Tens + Units;
}

static void Judge(int16_t catch_position, int16_t miss_start) {
  if (CatcherPosition == catch_position) {
    ++Units;
    PlayCue(1000);
  } else {
    MissPending = true;
    MissStart = miss_start;
  }
}

static void AdvanceLane(const Lane& lane) {
  bool* cells = LaneCells[lane.number];
  const int last = LaneCellCount(lane.number);
  if (cells[last]) {
    cells[last] = false;
    Judge(lane.catch_position, lane.miss_start);
  }
  for (int cell = last - 1; cell >= 1; --cell) {
    if (!cells[cell]) continue;
    cells[cell] = false;
    cells[cell + 1] = true;
    PlayCue(lane.cue);
  }
  // A figure never enters right behind another.
  if (Random(50) < SpawnThreshold && !cells[2]) {
    cells[1] = true;
    PlayCue(lane.cue);
  }
}

static void AdvanceLane3(bool hard) {
  bool* cells = LaneCells[3];
  if (cells[3]) {
    cells[3] = false;
    Judge(3, 1);
  }
  if (cells[2]) {
    cells[2] = false;
    cells[3] = true;
    PlayCue(600);
  }
  if (cells[1] && (cells[4] || cells[5])) {
    cells[1] = false;
    cells[2] = true;
    PlayCue(600);
  }
  if (cells[1] && !cells[4] && !cells[5]) {
    cells[1] = false;
    if (Random(hard ? Score() + 150 : Score()) > 30) {
      cells[4] = true;
      HoldEntered = true;
    } else {
      cells[2] = true;
    }
    PlayCue(600);
  }
  // The hold loop: 5 goes back to 4; 4 goes round to 5 while the fall path
  // is busy, and otherwise either way.
  if (cells[5]) {
    cells[5] = false;
    cells[4] = true;
    PlayCue(600);
  } else if (cells[4]) {
    cells[4] = false;
    if (cells[2] || cells[3] || Random(2) == 1)
      cells[5] = true;
    else
      cells[2] = true;
    PlayCue(600);
  }
  if (Random(50) < SpawnThreshold && !cells[2] && !HoldEntered) {
    cells[1] = true;
    PlayCue(600);
  }
}

static void Refill() {
  LaneStepped[1] = LaneStepped[2] = LaneStepped[3] = false;
  // The tick cycle stands as if the chosen lane had just advanced.
  switch (Random(3)) {
    case 0:
      LaneCells[1][1] = true;
      LaneStepped[1] = true;
      TickCount = kLane1.ticks;
      PlayCue(200);
      break;
    case 1:
      LaneCells[2][1] = true;
      LaneStepped[1] = LaneStepped[2] = true;
      TickCount = kLane2.ticks;
      PlayCue(400);
      break;
    default:
      LaneCells[3][1] = true;
      PlayCue(600);
      ResetTicks();
      break;
  }
}

static void Pause() {
  const int32_t paused_at = TickCount;
  PlayCue(kMenuCue);
  ClearKeys();
  DrawText(VideoMemory, 130, 95, "Pause");
  while (!KeyState[kScanF9]) Idle();
  CopyScreen(BackBuffer, VideoMemory);
  PlayCue(kMenuCue);
  TickCount = paused_at;  // the pause does not count towards the lanes
}

static void WaitTicks(int32_t ticks) {
  while (TickCount <= ticks) Idle();
}

static void MissSequence() {
  for (int16_t frame = MissStart; frame <= 6; ++frame) {
    SoundDuration = 30;
    PlayCue(uint16_t(100 + 30 * (frame % 2)));
    ResetTicks();
    ShowElement(uint8_t(kMissPathIndex + frame));
    HideElement(uint8_t(kMissPathIndex - 1 + frame));
    WaitRetrace();
    WaitTicks(50);
  }
  HideElement(kMissPathIndex + 6);
  --LivesLeft;
  ShowElement(uint8_t(kMissMarkerIndex + kLives - LivesLeft));  // the miss's marker
  PlayCue(130);
  ResetTicks();
  WaitTicks(50);
  WaitRetrace();
  ClearLanes();
  MissPending = false;
  SoundDuration = 5;
  CatcherPosition = 2;
}

// The score becomes the best score when it beats it; a score beyond what
// high.dat's 16 bits hold is kept at the largest.
static void RecordScore() {
  const int16_t score = int16_t(std::min<int32_t>(Score(), INT16_MAX));
  if (score > HighScore) HighScore = score;
  if (score > RunHighScore) RunHighScore = score;
}

static void Play(bool hard) {
  do {
    SpawnThreshold = int16_t(std::min(10 * Hundreds + Tens + (hard ? 17 : 2), 45));

    if (KeyState[kScanEsc]) {
      PlayCue(kMenuCue);
      QuitRequested = true;
    }
    if (KeyState[kScanLeft]) --CatcherPosition;
    if (KeyState[kScanRight]) ++CatcherPosition;
    if (KeyState[kScanS]) {
      SoundEnabled = !SoundEnabled;
      PlayCue(kMenuCue);
    }
    if (KeyState[kScanF9]) Pause();
    ClearKeys();
    CatcherPosition = std::clamp<int16_t>(CatcherPosition, 1, 3);

    if (TickCount > kLane1.ticks && !LaneStepped[1]) {
      LaneStepped[1] = true;
      AdvanceLane(kLane1);
    }
    if (TickCount > kLane2.ticks && !LaneStepped[2]) {
      LaneStepped[2] = true;
      AdvanceLane(kLane2);
    }
    if (TickCount > kLane3Ticks && !LaneStepped[3]) {
      LaneStepped[3] = true;
      AdvanceLane3(hard);
      HoldEntered = false;
      ResetTicks();
      LaneStepped[1] = LaneStepped[2] = LaneStepped[3] = false;
    }

    if (Units > 9) {
      ++Tens;
      Units -= 10;
    }
    if (Tens > 9) {
      ++Hundreds;
      Tens -= 10;
    }

    ShowCatcher(CatcherPosition);
    ShowDigit(Hundreds, kHundredsBase);
    ShowDigit(Tens, kTensBase);
    ShowDigit(Units, kUnitsBase);
    WaitRetrace();

    if (LanesEmpty()) Refill();
    if (MissPending) MissSequence();
  } while (!QuitRequested && LivesLeft != -1);
}

void PlayRound(bool hard) {
  HideAllElements();
  CatcherPosition = 2;
  LivesLeft = kLives;
  Hundreds = Tens = Units = 0;
  ClearLanes();
  QuitRequested = false;
  LaneStepped[1] = LaneStepped[2] = LaneStepped[3] = false;
  MissPending = false;
  CopyScreen(BackBuffer, VideoMemory);
  ResetTicks();
  ClearKeys();
  HoldEntered = false;

  try {
    Play(hard);
  } catch (const QuitSignal&) {
    RecordScore();  // the window closed mid-game: the score still counts
    throw;
  }

  RecordScore();
  ClearKeys();
  StopTone();
  ResetTicks();
  DrawText(VideoMemory, 120, 95, "Game Over");
  while (!AnyKeyDown() && TickCount <= 1000) Idle();
  PlayCue(kMenuCue);
  ClearKeys();
}
