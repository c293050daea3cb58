// The machine services on the stand-in PC: timer, cues, keyboard, video,
// text.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_host.h"
#include "machine/keyboard.h"
#include "machine/random.h"
#include "machine/sound.h"
#include "machine/text.h"
#include "machine/timer.h"
#include "machine/video.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/vga.h"

namespace {

// Records what the program could see each time the machine waits.
class WatchingHost : public FakeHost {
 public:
  std::vector<int32_t> ticks_seen;
  std::vector<uint8_t> key_seen;
  uint64_t WaitUntil(uint64_t deadline) override {
    ticks_seen.push_back(TickCount);
    key_seen.push_back(KeyState[0x1E]);
    return FakeHost::WaitUntil(deadline);
  }
};

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PcReset(&host);
    DosReset("");
    VideoStartup();
    TextStartup();
    TimerStartup();
    SoundStartup();
    InstallKeyboard();
  }
  void TearDown() override {
    RemoveTimer();
    RemoveKeyboard();
  }
  void RunFor(double seconds) {
    const uint64_t until = MachineTime + uint64_t(seconds * kMachineHz);
    while (MachineTime < until) Idle();
  }
  WatchingHost host;
};

struct Rate {
  int32_t rate;
  uint32_t divisor;
  uint16_t chain_limit;
};

TEST_F(MachineTest, RatesGiveTheirDivisorAndChainLimit) {
  const Rate rates[] = {
      {100, 11931, 5}, {182, 6555, 10}, {200, 5965, 10}, {273, 4370, 14}, {300, 3977, 16},
  };
  for (const Rate& r : rates) {
    SCOPED_TRACE(r.rate);
    PcReset(&host);
    TimerStartup();
    host.trace.clear();
    InstallTimer(r.rate);
    EXPECT_EQ(ChainLimit, r.chain_limit);
    EXPECT_EQ(host.trace.back(), "timer " + std::to_string(r.divisor));
    RemoveTimer();
    EXPECT_EQ(host.trace.back(), "timer 65535");
  }
  // The division holds beyond the game's rates, where 18.2 divides evenly.
  EXPECT_EQ(ChainLimitFor(91), 5);
  EXPECT_EQ(ChainLimitFor(364), 20);
  EXPECT_EQ(ChainLimitFor(18), 0);
}

TEST_F(MachineTest, SecondInstallChangesNothing) {
  InstallTimer(100);
  RunFor(0.5);
  const int32_t ticks = TickCount;
  host.trace.clear();
  InstallTimer(300);
  EXPECT_TRUE(host.trace.empty());
  EXPECT_EQ(TickCount, ticks);
  EXPECT_EQ(ChainLimit, 5);
}

TEST_F(MachineTest, HandedOnTicksCountTwiceAndKeepTheSystemClock) {
  InstallTimer(100);
  RunFor(0.6);  // the system's 55 ms period runs out before the new rate starts
  const int32_t ticks = TickCount;
  const uint32_t day = BiosTickCount;
  RunFor(6.0);
  // 600 ticks, every sixth handed on: 100 to the clock, 700 user ticks.
  EXPECT_NEAR(TickCount - ticks, 700, 3);
  EXPECT_NEAR(int(BiosTickCount - day), 100, 1);
  EXPECT_EQ(SoundTicks, TickCount);  // both count from the start; install did not reset it
}

TEST_F(MachineTest, RemovedTimerStopsCountingAndSilences) {
  InstallTimer(100);
  RunFor(0.5);
  SoundEnabled = 1;
  PlayCue(440);
  ASSERT_NE(host.speaker.back().second, 0u);
  RemoveTimer();
  EXPECT_EQ(host.speaker.back().second, 0u);
  const int32_t ticks = TickCount;
  RunFor(0.5);
  EXPECT_EQ(TickCount, ticks);
}

TEST_F(MachineTest, CueLastsSoundDurationTicksAndLaterRequestsExtendIt) {
  InstallTimer(100);
  RunFor(0.3);
  SoundEnabled = 1;
  ResetTicks();
  SoundTicks = 100;
  PlayCue(1000);
  EXPECT_EQ(host.trace.back(), "tone 1000");
  while (TickCount < 3) Idle();
  PlayCue(200);  // within five ticks: no new tone, the first one lasts on
  EXPECT_EQ(host.speaker.size(), 1u);
  const int32_t request = TickCount;
  while (host.speaker.back().second != 0) Idle();
  EXPECT_EQ(TickCount - request, 5);
  // Exactly SoundDuration ticks after a request the speaker was just
  // silenced, and the request sounds nothing.
  const int32_t silenced = TickCount;
  PlayCue(300);
  EXPECT_EQ(host.speaker.back().second, 0u);
  while (TickCount < silenced + 5) Idle();
  PlayCue(300);
  EXPECT_EQ(host.speaker.back().second, 0u);
  while (TickCount < silenced + 11) Idle();
  PlayCue(300);
  EXPECT_EQ(host.trace.back(), "tone 300");
}

TEST_F(MachineTest, SoundOffSoundsNothingButStillResetsTheCount) {
  InstallTimer(100);
  RunFor(0.3);
  SoundTicks = 100;
  PlayCue(1000);
  EXPECT_TRUE(host.speaker.empty());
  EXPECT_EQ(SoundTicks, 0);
}

TEST_F(MachineTest, TicksMergeAcrossARetraceWaitAndKeysWaitForIt) {
  InstallTimer(300);  // four ticks to a frame
  RunFor(0.2);
  WaitRetrace();
  // A key goes down and up in the middle of the next wait.
  host.keys = {{MachineTime + 5000, 0x1E}};
  host.ticks_seen.clear();
  host.key_seen.clear();
  const int32_t before = TickCount;
  WaitRetrace();
  for (int32_t seen : host.ticks_seen) EXPECT_EQ(seen, before);
  for (uint8_t seen : host.key_seen) EXPECT_EQ(seen, 0);
  // One clock interrupt's worth (two user ticks when it was handed on).
  EXPECT_GE(TickCount - before, 1);
  EXPECT_LE(TickCount - before, 2);
  EXPECT_EQ(KeyState[0x1E], 1);
  // Unmasked, the same frame counts every tick.
  const int32_t free_running = TickCount;
  RunFor(1.0 / 70);
  EXPECT_GE(TickCount - free_running, 4);
}

TEST_F(MachineTest, RetraceWaitEnteredDuringARetraceWaitsForTheNextOne) {
  WaitRetrace();
  const uint64_t first = MachineTime;
  EXPECT_TRUE(VgaInRetrace(first));
  WaitRetrace();
  EXPECT_NEAR(double(MachineTime - first), kMachineHz / 70.086, 2);
}

TEST_F(MachineTest, KeyboardHandlerKeepsOneFlagPerCode) {
  // Grey Left, its release, keypad Left, a zero byte.
  host.keys = {{0, 0xE0}, {0, 0x4B}, {0, 0xE0}, {0, 0xCB}, {0, 0x4B}, {0, 0x00}};
  KeyState[0x60] = 1;
  Idle();
  EXPECT_EQ(KeyState[0x4B], 1);
  EXPECT_EQ(KeyState[0x60], 0);  // the prefix reads as the release of 0x60
  EXPECT_EQ(KeyState[0], 1);
  KeyState[0x4B] = 0;
  EXPECT_FALSE(AnyKeyDown());  // entry 0 is no key
}

TEST_F(MachineTest, GraphicsStartCleanWithAGreyRamp) {
  std::memset(VgaMemory, 9, sizeof VgaMemory);
  InitGraphics();
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(VgaMemory[i], 0);
  const uint8_t expected[][4] = {{0, 0, 0, 0}, {3, 0, 0, 0}, {4, 1, 1, 1}, {255, 63, 63, 63}};
  for (const auto& e : expected)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(VgaDac[e[0] * 3 + c], e[c + 1]) << int(e[0]);
  ClearScreen(200);
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(VgaMemory[i], 200);
  RestoreTextMode();
  EXPECT_EQ(host.trace.back(), "mode text");
}

TEST_F(MachineTest, ClearBufferAndCopyScreenTouchExactlyTheFrame) {
  uint8_t* frame = DosAllocate(64000);
  std::memset(frame, 5, 65536);
  ClearBuffer(frame);
  EXPECT_EQ(frame[63999], 0);
  EXPECT_EQ(frame[64000], 5);
  frame[1234] = 77;
  std::memset(VgaMemory, 1, sizeof VgaMemory);
  CopyScreen(frame, VideoMemory);
  EXPECT_EQ(VgaMemory[1234], 77);
  EXPECT_EQ(VgaMemory[0], 0);
  EXPECT_EQ(VgaMemory[64000], 1);
  DosFree(frame);
}

class TextTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    LoadRomFont();
    TextColourBase = 220;
    std::memset(VgaMemory, 1, sizeof VgaMemory);
    Randomize(42);
  }
};

TEST_F(TextTest, EmptyTextAndSpacesDrawNothingAndDrawNoRandomValue) {
  DrawText(VideoMemory, 0, 0, "");
  DrawText(VideoMemory, 0, 0, "   ");
  EXPECT_EQ(RandomSeed, 42u);
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(VgaMemory[i], 1);
}

TEST_F(TextTest, OneGlyphLightsItsCellShadedWithItsShadowBelowRight) {
  DrawText(VideoMemory, 0, 0, "M");
  int lit = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint8_t v = VgaMemory[y * 320 + x];
      if (v == 1) continue;
      if (v == 0) {  // shadow
        EXPECT_TRUE(x >= 9 && x <= 16 && y >= 1 && y <= 16) << x << "," << y;
        continue;
      }
      ++lit;
      ASSERT_TRUE(x >= 8 && x <= 15 && y <= 15) << x << "," << y;
      const int r = y, k = x - 8;
      EXPECT_GE(v, 220 + 15 - r - k);
      EXPECT_LE(v, 220 + 18 - r - k);
    }
  EXPECT_GT(lit, 10);
  EXPECT_NE(RandomSeed, 42u);  // one draw per lit pixel
}

TEST_F(TextTest, TextPastTheRightEdgeContinuesOneRowLower) {
  DrawText(VideoMemory, 312, 0, "MM");  // the second glyph starts at column 328
  bool wrapped = false;
  for (int y = 1; y <= 16; ++y)
    for (int x = 0; x < 16; ++x) wrapped |= VgaMemory[y * 320 + x] >= 213;
  EXPECT_TRUE(wrapped);
}

TEST_F(TextTest, TextBelowTheFrameWrapsInsideTheVideoSegment) {
  // Rows 200 to 216 are offsets 64000 and up; past 65535 they wrap to the segment's
  // start, as 16-bit offsets do, and write nothing outside it.
  DrawText(VideoMemory, 0, 200, "M");
  bool below = false, wrapped = false;
  for (int i = 64000; i < 65536; ++i) below |= VgaMemory[i] >= 213;
  for (int i = 0; i < 64000; ++i) wrapped |= VgaMemory[i] >= 213;
  EXPECT_TRUE(below);
  EXPECT_TRUE(wrapped);
}

}  // namespace
