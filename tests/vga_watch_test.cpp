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
#include "pc/bios.h"
#include "pc/board.h"
#include "pc/cpu.h"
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

TEST(VgaWatchTest, EachWriteToTheFrameOrTheDacSetsTheFlagAndNothingElseDoes) {
  FakeHost host;
  PcReset(&host);
  ASSERT_EQ(VgaWatchMemory(), Watched());
  if (!Watched()) GTEST_SKIP() << "no page protection here: every frame counts as changed";
  struct Case {
    const char* what;
    std::function<void()> act;
    bool changed;
  };
  volatile uint8_t sink = 0;
  const std::vector<Case> cases = {
      {"nothing", [] {}, false},
      {"the first byte", [] { VgaMemory[0] = 7; }, true},
      {"the frame's last byte", [] { VgaMemory[63999] = 9; }, true},
      {"past the frame, in the segment", [] { VgaMemory[65535] = 1; }, true},
      {"a byte written as it was",
       [] {
         volatile uint8_t* byte = VgaMemory + 100;
         *byte = *byte;
       },
       true},
      {"a row copied in", [] { std::memset(VgaMemory + 320 * 50, 3, 320); }, true},
      {"reads only", [&] { sink = sink + VgaMemory[10] + VgaMemory[64000]; }, false},
      {"a DAC entry",
       [] {
         VgaWrite(kDacWriteIndexPort, 4);
         for (int c = 0; c < 3; ++c) VgaWrite(kDacDataPort, 20);
       },
       true},
      {"the DAC's index alone", [] { VgaWrite(kDacWriteIndexPort, 9); }, false},
      {"the DAC read back",
       [&] {
         VgaWrite(kDacReadIndexPort, 4);
         sink = sink + VgaRead(kDacDataPort);
       },
       false},
      {"the retrace polled", [&] { sink = sink + VgaRead(kInputStatusPort); }, false},
      {"mode 0x13 set, which clears the frame", [] { BiosSetVideoMode(0x13); }, true},
      {"many writes in one frame",
       [] {
         for (int i = 0; i < 64000; i += 997) VgaMemory[i] = uint8_t(i);
       },
       true},
  };
  VgaTakeChanged();
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(VgaTakeChanged(), c.changed) << c.what;
    EXPECT_FALSE(VgaTakeChanged()) << c.what << ", taken twice";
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
// and game over: at every retrace the frame is compared with the last one
// whole, and each difference must have set the flag.
TEST(VgaWatchTest, InTheRealGameTheFlagFindsEveryChangeTheCompareFinds) {
  if (!Watched()) GTEST_SKIP() << "no page protection here";
  ASSERT_TRUE(VgaWatchMemory());
  std::vector<uint8_t> vram(64000), dac(768);
  int frames = 0, compared = 0, flagged = 0, missed = 0;
  Scratch dir(Scratch::kWithPicture, Scratch::kEnter);
  HeadlessOptions options;
  options.seed = 4242;
  options.script =
      "1 press C\n2 press E\n2.5 press C\n3 press S\n3.5 press S\n4 press E\n"
      "6 press Left\n6.5 press Right\n7 press Right\n8 press F9\n9 press F9\n"
      "10 press Left\n40 press H\n45 press Left\n75 press Esc\n76 press Q\n";
  options.idle_limit = 60;
  options.player = [&](const Screen& screen, HeadlessHost&) {
    const bool differs = std::memcmp(screen.vram, vram.data(), 64000) != 0 ||
                         std::memcmp(screen.dac, dac.data(), 768) != 0;
    const bool flag = VgaTakeChanged();
    ++frames;
    compared += differs;
    flagged += flag;
    if (differs && !flag) ++missed;
    std::memcpy(vram.data(), screen.vram, 64000);
    std::memcpy(dac.data(), screen.dac, 768);
  };
  std::string error;
  EXPECT_EQ(RunHeadless(options, &error), 0) << error;
  EXPECT_EQ(missed, 0) << "of " << compared << " changed frames";
  // A fair test: the game changed its picture often, and the flag stayed
  // down through most frames.
  EXPECT_GT(compared, 30) << frames << " frames, " << flagged << " flagged";
  EXPECT_LT(flagged, frames / 2) << frames << " frames";
}

}  // namespace
