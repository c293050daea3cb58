// The stand-in PC's chips, where their behaviour is not obvious.
#include <gtest/gtest.h>

#include <utility>

#include "fake_host.h"
#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/vga.h"

namespace {

class PcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PcReset(&host);
    DosReset("");
  }
  // Runs the machine with interrupts enabled until `time`.
  void RunUntil(uint64_t time) {
    while (MachineTime < time) Idle();
  }
  FakeHost host;
};

int ticks;
void CountTick() {
  ++ticks;
}

std::vector<uint8_t> handled;
void TakeKey() {
  handled.push_back(InPort(0x60));
  OutPort(0x20, 0x20);
}
void TakeKeyWithoutEoi() {
  handled.push_back(InPort(0x60));
}

TEST_F(PcTest, Counter0TakesLowThenHighAndANewCountAtTheEndOfItsPeriod) {
  ticks = 0;
  DosSetVector(0x1C, CountTick);  // the BIOS clock raises it on every tick
  OutPort(0x43, 0x36);            // counter 0 stops until its count is complete
  OutPort(0x40, 0x9B);
  EXPECT_EQ(PitNextExpiry(), kNever);
  OutPort(0x40, 0x2E);  // 11931
  EXPECT_EQ(host.trace.back(), "timer 11931");
  RunUntil(10 * 11931);
  EXPECT_EQ(ticks, 10);
  // While it runs, a new count waits for the period to end.
  OutPort(0x40, 0xFF);
  OutPort(0x40, 0xFF);
  EXPECT_EQ(PitNextExpiry(), 11 * 11931u);
  RunUntil(11 * 11931 + 65535);
  EXPECT_EQ(ticks, 12);
}

TEST_F(PcTest, CounterTwoStopsAtItsControlWordUntilANewCountIsLoaded) {
  OutPort(0x61, InPort(0x61) | 3);
  OutPort(0x43, 0xB6);
  OutPort(0x42, 0xA9);
  OutPort(0x42, 0x04);  // 1193
  ASSERT_EQ(host.speaker.size(), 1u);
  EXPECT_EQ(host.speaker.back().second, 1193u);
  EXPECT_EQ(host.trace.back(), "tone 1000");
  OutPort(0x43, 0xB6);  // as the timer's install does: the tone stops
  EXPECT_EQ(host.speaker.back().second, 0u);
  EXPECT_EQ(host.trace.back(), "silence");
  OutPort(0x42, 0x50);  // half a count is no count
  EXPECT_EQ(host.speaker.back().second, 0u);
  OutPort(0x42, 0x00);
  EXPECT_EQ(host.trace.back(), "tone 14915");
  OutPort(0x61, InPort(0x61) & ~2);  // output no longer let through
  EXPECT_EQ(host.trace.back(), "silence");
}

TEST_F(PcTest, LatchedCountReadsLowThenHigh) {
  host.now = 1000;
  Idle();  // the machine moves on to the next retrace edge
  const uint64_t elapsed = MachineTime;
  OutPort(0x43, 0x00);  // latch counter 0
  const uint16_t low = InPort(0x40);
  const uint16_t high = InPort(0x40);
  EXPECT_EQ(uint32_t(low | high << 8), 65536 - elapsed);
}

TEST_F(PcTest, ControllerKeepsOneRequestPerLineAndServesByPriority) {
  DisableInterrupts();
  PicRaise(1);
  PicRaise(0);
  PicRaise(0);  // lost: the line already has one waiting
  EXPECT_EQ(PicNextLine(), 0);
  PicAcknowledge(0);
  EXPECT_EQ(PicNextLine(), -1);  // line 0 in service holds back line 1
  OutPort(0x20, 0x20);
  EXPECT_EQ(PicNextLine(), 1);
  PicAcknowledge(1);
  OutPort(0x20, 0x20);
  EXPECT_EQ(PicNextLine(), -1);
  OutPort(0x20, 0x20);  // nothing in service: harmless
  EXPECT_EQ(PicInService, 0);
}

TEST_F(PcTest, DacAutoIncrementsAcrossEntriesAndKeepsSixBits) {
  OutPort(0x3C8, 254);
  for (uint8_t value : {1, 2, 3, 4, 5, 0xFF}) OutPort(0x3C9, value);
  OutPort(0x3C9, 7);  // index wrapped to 0
  EXPECT_EQ(VgaDac[254 * 3 + 0], 1);
  EXPECT_EQ(VgaDac[255 * 3 + 1], 5);
  EXPECT_EQ(VgaDac[255 * 3 + 2], 63);
  EXPECT_EQ(VgaDac[0], 7);
  EXPECT_EQ(host.trace[0], "palette 254 1 2 3");
  EXPECT_EQ(host.trace[1], "palette 255 4 5 63");
}

TEST_F(PcTest, RetraceBitFollowsTheFrameAt70Hz) {
  // Frame n starts at n * 17024.44 cycles and its retrace lasts 76:
  // 70086 frames take 1000 seconds, to within a frame.
  EXPECT_NEAR(double(VgaRetraceStart(70086)), 1193180.0 * 1000, 17024);
  EXPECT_TRUE(VgaInRetrace(0));
  EXPECT_TRUE(VgaInRetrace(75));
  EXPECT_FALSE(VgaInRetrace(76));
  EXPECT_FALSE(VgaInRetrace(17023));
  EXPECT_TRUE(VgaInRetrace(17024));
  EXPECT_EQ(VgaNextEdge(10), 76u);
  EXPECT_EQ(VgaNextEdge(76), 17024u);
  EXPECT_EQ(VgaRetraceStart(2), 34048u);
  // The first retrace to start at a time or after it: at its own start,
  // inside it, after it, and just before the next.
  for (const auto& [time, start] : {std::pair<uint64_t, uint64_t>{0, 0},
                                    {1, 17024},
                                    {76, 17024},
                                    {17023, 17024},
                                    {17024, 17024},
                                    {17025, 34048}}) {
    EXPECT_EQ(VgaRetraceFrom(time), start) << time;
  }
}

TEST_F(PcTest, KeyboardBytesWaitForTheEndOfInterruptOfTheOneBefore) {
  handled.clear();
  DosSetVector(0x09, TakeKeyWithoutEoi);
  host.keys = {{0, 0x1E}, {0, 0x9E}};
  Idle();
  EXPECT_EQ(handled, std::vector<uint8_t>{0x1E});
  Idle();
  Idle();
  EXPECT_EQ(handled.size(), 1u);  // the second byte waits in the keyboard
  DisableInterrupts();
  OutPort(0x20, 0x20);  // acknowledged: the next byte raises the line at once
  EXPECT_EQ(KbcData, 0x9E);
  EnableInterrupts();
  EXPECT_EQ(handled, (std::vector<uint8_t>{0x1E, 0x9E}));
  EXPECT_EQ(host.trace.back(), "key 0x9E");
}

TEST_F(PcTest, MaskedInterruptsLeaveTicksPendingAndKeysQueued) {
  handled.clear();
  ticks = 0;
  DosSetVector(0x09, TakeKey);
  DosSetVector(0x1C, CountTick);
  host.keys = {{100, 0x1F}, {200, 0x9F}};
  DisableInterrupts();
  while (MachineTime < 5 * 65536) Idle();  // five ticks fall meanwhile
  EXPECT_EQ(ticks, 0);
  EXPECT_TRUE(handled.empty());
  EnableInterrupts();
  EXPECT_EQ(ticks, 1);  // merged into one
  EXPECT_EQ(handled, (std::vector<uint8_t>{0x1F, 0x9F}));
}

TEST_F(PcTest, BiosClockCountsTheDayRaisesTheUserTickAndAcknowledges) {
  ticks = 0;
  DosSetVector(0x1C, CountTick);
  const uint32_t before = BiosTickCount;
  RunUntil(3 * 65536);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(BiosTickCount, before + 3);
  EXPECT_EQ(PicInService, 0);
}

TEST_F(PcTest, QuitUnwindsTheWaitOnce) {
  host.quit = true;
  EXPECT_THROW(Idle(), QuitSignal);
  EXPECT_NO_THROW(Idle());
  EXPECT_TRUE(InterruptsEnabled());
}

TEST_F(PcTest, MemoryBlocksAreWholeSegmentsSoOffsetsWrapInside) {
  uint8_t* block = DosAllocate(64000);
  ASSERT_NE(block, nullptr);
  block[uint16_t(199 * 320 + 400)] = 7;  // past the frame's end, inside the segment
  EXPECT_EQ(block[64080], 7);
  DosFree(block);
  DosFreeMemory = 63999;
  EXPECT_EQ(DosAllocate(64000), nullptr);
}

}  // namespace
