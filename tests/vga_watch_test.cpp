// The changed flag the window presents by: every write to video memory or
// the DAC sets it, so that it finds every change a comparison of the whole
// frame finds, in the real game and in a few writes of a fixture.
#include "pc/vga_watch.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <functional>
#include <vector>

#include "fake_host.h"
#include "host/headless/headless.h"
#include "host/replay_host.h"
#include "host/run.h"
#include "pc/bios.h"
#include "pc/board.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/pit.h"
#include "pc/vga.h"
#include "scratch.h"

namespace {

bool Watched() {
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
  return true;
#else
  return false;
#endif
}

TEST(VgaWatchTest, EachWriteToTheFrameOrTheDacSetsItsFlagAndNothingElseDoes) {
  FakeHost host;
  PcReset(&host);
  ASSERT_EQ(VgaWatchMemory(), Watched());
  if (!Watched()) GTEST_SKIP() << "no page protection here: every frame counts as changed";
  struct Case {
    const char* what;
    std::function<void()> act;
    bool memory, dac;  // the flags it sets
  };
  volatile uint8_t sink = 0;
  auto dac_entry = [] {
    VgaWrite(kDacWriteIndexPort, 4);
    for (int c = 0; c < 3; ++c) VgaWrite(kDacDataPort, 20);
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, false, false},
      {"the first byte", [] { VgaMemory[0] = 7; }, true, false},
      {"the frame's last byte", [] { VgaMemory[63999] = 9; }, true, false},
      {"past the frame, in the segment", [] { VgaMemory[65535] = 1; }, true, false},
      {"a byte written as it was",
       [] {
         volatile uint8_t* byte = VgaMemory + 100;
         *byte = *byte;
       },
       true, false},
      {"a row copied in", [] { std::memset(VgaMemory + 320 * 50, 3, 320); }, true, false},
      {"reads only", [&] { sink = sink + VgaMemory[10] + VgaMemory[64000]; }, false, false},
      {"a DAC entry", dac_entry, false, true},
      {"a DAC entry and a byte",
       [&] {
         dac_entry();
         VgaMemory[200] = 1;
       },
       true, true},
      {"the DAC's index alone", [] { VgaWrite(kDacWriteIndexPort, 9); }, false, false},
      {"the DAC read back",
       [&] {
         VgaWrite(kDacReadIndexPort, 4);
         sink = sink + VgaRead(kDacDataPort);
       },
       false, false},
      {"the retrace polled", [&] { sink = sink + VgaRead(kInputStatusPort); }, false, false},
      {"mode 0x13 set, which clears the frame", [] { BiosSetVideoMode(0x13); }, true, false},
      {"many writes in one frame",
       [] {
         for (int i = 0; i < 64000; i += 997) VgaMemory[i] = uint8_t(i);
       },
       true, false},
  };
  VgaTakeWrites();
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(VgaWritesPending(), c.memory || c.dac) << c.what;
    const VgaWrites writes = VgaTakeWrites();
    EXPECT_EQ(writes.memory, c.memory) << c.what;
    EXPECT_EQ(writes.dac, c.dac) << c.what;
    EXPECT_FALSE(VgaWritesPending()) << c.what << ", taken";
    const VgaWrites again = VgaTakeWrites();
    EXPECT_FALSE(again.memory || again.dac) << c.what << ", taken twice";
  }
}

// A wait ends at the retrace's edges only where the program could tell: it
// read a port (the retrace's, or a counter) or the time of day since its
// last wait, or drew a frame that is still to be shown. Else it ends at the
// next tick, as a PC halted in its loop wakes at the next interrupt, and
// the frames meanwhile still reach the host, each at its own time.
TEST(VgaWatchTest, AWaitEndsAtATickUnlessTheProgramLookedOrDrew) {
  if (!Watched()) GTEST_SKIP() << "no page protection here: every frame counts as changed";
  struct Case {
    const char* what;
    bool masked;
    std::function<void()> between;  // what the program does between two waits
    bool edges;                     // its waits end at the retrace's edges too
  };
  volatile uint8_t sink = 0;
  const std::vector<Case> cases = {
      {"nothing read, nothing drawn", false, [] {}, false},
      {"the retrace polled", false, [&] { sink = sink + InPort(kInputStatusPort); }, true},
      {"counter 0 read", false, [&] { sink = sink + InPort(kPitCounter0Port); }, true},
      {"the time of day read", false, [] { DosGetTime(); }, true},
      {"a pixel drawn", false, [] { VgaMemory[5] = uint8_t(VgaMemory[5] + 1); }, true},
      {"interrupts masked, nothing read", true, [] {}, false},
  };
  for (const Case& c : cases) {
    FakeHost host;
    PcReset(&host);
    ASSERT_TRUE(VgaWatchMemory());
    // Counter 0 at 100 Hz, as a game's timer; the BIOS's handler takes it.
    OutPort(kPitControlPort, 0x36);
    OutPort(kPitCounter0Port, 11932 & 0xFF);
    OutPort(kPitCounter0Port, 11932 >> 8);
    if (c.masked) DisableInterrupts();
    const uint32_t ticks_before = BiosTickCount;
    host.deadlines.clear();
    // As the window does: a frame's changes are taken once it is shown.
    VgaTakeWrites();
    size_t shown = 0;
    while (MachineTime < kMachineHz / 5) {
      c.between();
      if (host.retraces.size() != shown) {
        shown = host.retraces.size();
        VgaTakeWrites();
      }
      Idle();
    }
    int edges = 0;
    for (const uint64_t deadline : host.deadlines) edges += VgaNextEdge(deadline - 1) == deadline;
    if (c.edges) {
      EXPECT_GE(edges, 14) << c.what;  // a frame's at least
    } else {
      EXPECT_EQ(edges, 0) << c.what;
    }
    // Every frame reached the host at its own time, and every tick came.
    std::vector<uint64_t> frames;
    for (uint64_t f = 0; VgaRetraceStart(f) <= MachineTime; ++f)
      frames.push_back(VgaRetraceStart(f));
    EXPECT_EQ(host.retraces, frames) << c.what;
    if (!c.masked) {
      EXPECT_EQ(BiosTickCount - ticks_before, 20u) << c.what;
    }
    EnableInterrupts();
  }
}

TEST(VgaWatchTest, AFaultOutsideVideoMemoryStillEndsTheProgram) {
  if (!Watched()) GTEST_SKIP() << "no page protection here";
  ASSERT_TRUE(VgaWatchMemory());
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  EXPECT_DEATH(*static_cast<volatile uint8_t*>(page) = 1, "");
  munmap(page, 4096);
}

// The game played through its title, credits, sound switch, rounds, pause
// and game over: at every retrace video memory and the DAC are each
// compared with the last frame's whole, and each difference must have set
// its flag.
TEST(VgaWatchTest, InTheRealGameTheFlagsFindEveryChangeTheCompareFinds) {
  if (!Watched()) GTEST_SKIP() << "no page protection here";
  ASSERT_TRUE(VgaWatchMemory());
  std::vector<uint8_t> vram(64000), dac(768);
  int frames = 0, memory_changes = 0, dac_changes = 0, memory_flags = 0, missed = 0;
  Scratch dir(Scratch::kWithPicture, Scratch::kEnter);
  HeadlessOptions options;
  options.seed = 4242;
  options.script =
      "1 press C\n2 press E\n2.5 press C\n3 press S\n3.5 press S\n4 press E\n"
      "6 press Left\n6.5 press Right\n7 press Right\n8 press F9\n9 press F9\n"
      "10 press Left\n40 press H\n45 press Left\n75 press Esc\n76 press Q\n";
  options.idle_limit = 60;
  options.player = [&](const Screen& screen, HeadlessHost&) {
    const bool memory = std::memcmp(screen.vram, vram.data(), 64000) != 0;
    const bool colours = std::memcmp(screen.dac, dac.data(), 768) != 0;
    const VgaWrites writes = VgaTakeWrites();
    ++frames;
    memory_changes += memory;
    dac_changes += colours;
    memory_flags += writes.memory;
    if ((memory && !writes.memory) || (colours && !writes.dac)) ++missed;
    std::memcpy(vram.data(), screen.vram, 64000);
    std::memcpy(dac.data(), screen.dac, 768);
  };
  std::string error;
  EXPECT_EQ(RunHeadless(options, &error), 0) << error;
  EXPECT_EQ(missed, 0) << "of " << memory_changes << " and " << dac_changes << " changed frames";
  // A fair test: the game changed both often, and video memory's flag, the
  // one that costs a compare of 64000 bytes, stayed down through most frames.
  EXPECT_GE(memory_changes, 5) << frames << " frames";
  EXPECT_GT(dac_changes, 30) << frames << " frames";
  EXPECT_LT(memory_flags, frames / 10) << frames << " frames, " << memory_changes << " changed";
}

// The game with its waits ending at ticks wherever it looks at nothing (the
// pause, the waits of a miss and of "Game Over") plays as with every wait
// ending at the retrace too: the same trace, the same frames at the same
// times, with far fewer waits.
TEST(VgaWatchTest, TheGameWaitingForTicksOnlyPlaysTheSame) {
  if (!Watched()) GTEST_SKIP() << "no page protection here";
  struct Run {
    std::vector<std::string> trace;
    std::vector<uint64_t> frames;
    int waits = 0;
  };
  // Counts the waits on their way to the headless host.
  class Counting : public RelayHost {
   public:
    Counting(Host& inner, int* waits) : RelayHost(inner), waits_(waits) {}
    uint64_t WaitUntil(uint64_t deadline) override {
      ++*waits_;
      return RelayHost::WaitUntil(deadline);
    }

   private:
    int* waits_;
  };
  auto play = [](bool watched, Run* run) {
    Scratch dir(Scratch::kWithPicture, Scratch::kEnter);
    HeadlessOptions options;
    options.seed = 977;
    // Sound on, a round paused for five seconds, its misses, and "Game
    // Over" waited out.
    options.script = "1 press E\n3 press Left\n4 press F9\n9 press F9\n10 press Right\n";
    options.idle_limit = 40;
    options.trace = &run->trace;
    options.player = [&](const Screen& screen, HeadlessHost&) {
      run->frames.push_back(screen.time);
      if (watched) VgaTakeWrites();  // shown
    };
    if (watched) {
      ASSERT_TRUE(VgaWatchMemory());
    }
    HeadlessHost host;
    std::string error;
    ASSERT_TRUE(host.Configure(options, &error)) << error;
    Counting counting(host, &run->waits);
    EXPECT_EQ(RunProgram(counting, {}), 0);
  };
  Run plain, watched;
  play(false, &plain);  // the watch, once on, stays on
  play(true, &watched);
  ASSERT_GT(plain.trace.size(), 100u);
  EXPECT_EQ(watched.trace, plain.trace);
  EXPECT_EQ(watched.frames, plain.frames);
  EXPECT_LT(watched.waits, plain.waits * 3 / 4) << plain.waits << " waits before";
}

}  // namespace
