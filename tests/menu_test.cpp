// The title screen and its menu, played from a script of keys on the
// headless host and judged by the screen and the trace.
#include "game/menu.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/elements.h"
#include "game/main.h"
#include "machine/keyboard.h"
#include "machine/sound.h"
#include "machine/text.h"
#include "machine/video.h"
#include "pc/dos.h"
#include "play_helpers.h"

namespace {

using namespace play;

class MenuTest : public PlayTest {
 protected:
  // Runs the program with `script`; the trace. `player`, when given, sees
  // every retrace.
  std::vector<std::string> RunScript(const std::string& script, HeadlessPlayer player = {}) {
    std::vector<std::string> trace;
    HeadlessOptions options;
    options.script = script;
    options.seed = 11;
    options.idle_limit = 5;
    options.trace = &trace;
    options.player = player;
    EXPECT_EQ(Run(options), 0);
    return trace;
  }
};

std::vector<std::string> WithoutKeys(std::vector<std::string> trace) {
  std::erase_if(trace, [](const std::string& line) { return line.find(" key ") != line.npos; });
  return trace;
}

// With the same seed, a round plays out the same way every time: the trace
// of a run tells which level was started.
TEST_F(MenuTest, TwoKeysInOnePassStartTheRoundOfTheOneTestedFirst) {
  const struct {
    const char* keys;
    char acts;
  } kCases[] = {{"EH", 'E'}, {"HE", 'E'}, {"HC", 'H'}, {"EC", 'E'}};
  auto run = [&](std::string keys) {
    fs::remove(directory_ / "high.dat");  // the title's high score draws on Random
    std::string script;
    for (const char key : keys) script += std::string("1 press ") + key + "\n";
    script += "20 press Esc\n22 press Esc\n24 press Esc\n";
    return WithoutKeys(RunScript(script));
  };
  const std::vector<std::string> easy = run("E"), hard = run("H");
  ASSERT_NE(easy, hard);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(run(c.keys), c.acts == 'E' ? easy : hard);
  }
}

TEST_F(MenuTest, WhichKeysQuitAndWhen) {
  const struct {
    const char* what;
    const char* script;
    double quits_at;
    std::vector<int> tones;  // from 1 s on
    bool credits;
  } kCases[] = {
      {"Esc quits", "1 press Esc\n", 1, {Tone(5000)}, false},
      {"so does 0x1E", "1 press 0x1E\n", 1, {Tone(5000)}, false},
      {"0x10 does nothing", "1 press 0x10\n3 press Esc\n", 3, {Tone(5000)}, false},
      {"S switches sound off, so the quit cue is silent", "1 press S\n2 press Esc\n", 2, {}, false},
      {"S again switches it on, with its cue",
       "1 press S\n2 press S\n3 press Esc\n",
       3,
       {Tone(5000), Tone(5000)},
       false},
      // Keys that come during a retrace wait meet the quit test first, so
      // Esc quits before S is looked at. (S and Esc set before the S test
      // would leave the menu standing; no key arrives at that moment.)
      {"S and Esc pressed together", "1 press S\n1 press Esc\n", 1, {Tone(5000)}, false},
      {"Esc on the credits ends them only",
       "1 press C\n2 press Esc\n4 press Esc\n",
       4,
       {Tone(5000), Tone(5000), Tone(5000)},
       true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    bool credits = false;
    const std::vector<std::string> trace =
        RunScript(c.script, [&](const Screen& screen, HeadlessHost&) {
          credits |= TextShown(screen, 112, 160, "version 1.1");
        });
    const double quit = FirstTime(trace, "mode text");
    EXPECT_GE(quit, c.quits_at);
    EXPECT_LT(quit, c.quits_at + 0.05);
    size_t from = 0;
    while (from < trace.size() && TraceTime(trace[from]) < 1) ++from;
    EXPECT_EQ(Tones(trace, from, trace.size()), c.tones);
    EXPECT_EQ(credits, c.credits);
  }
}

TEST_F(MenuTest, TheTitleShowsItsTextsWithTheHighScoreAndNoElement) {
  const struct {
    std::optional<std::string> file;
    std::string high, not_high;
  } kCases[] = {{"-3", "High: -3", "High: 3"}, {std::nullopt, "High: 0", "High: -3"}};
  const struct {
    int x, y;
    const char* text;
  } kTexts[] = {{95, 10, "KOR PRODUCTIONS"}, {125, 30, "presents"},  {121, 60, "FALLDOWNS"},
                {60, 100, "[E]asy game"},    {60, 120, "[C]redits"}, {180, 100, "[H]ard game"},
                {180, 120, "[Q]uit"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.high);
    fs::remove(directory_ / "high.dat");
    if (c.file) WriteHighScoreFile(*c.file);
    bool seen = false;
    RunScript("", [&](const Screen& screen, HeadlessHost& host) {
      if (seen || !TitleShown(screen)) return;
      seen = true;
      for (const auto& t : kTexts) EXPECT_TRUE(TextShown(screen, t.x, t.y, t.text)) << t.text;
      EXPECT_TRUE(TextShown(screen, 125, 155, c.high));
      EXPECT_FALSE(TextShown(screen, 125, 155, c.not_high));
      for (int index = 1; index <= 100; ++index) EXPECT_TRUE(Hidden(screen, index)) << index;
      EXPECT_TRUE(Hidden(screen, 255));
      host.Press(kKeyEsc);
    });
    EXPECT_TRUE(seen);
  }
}

}  // namespace

// S and Esc both set when a pass begins: sound is switched, the ClearKeys
// after it drops Esc before the quit test, and the menu stays until Esc
// comes again. No key arrives at that moment on this machine, so the
// machine is set up by hand and the flags set before the first pass.
TEST_F(MenuTest, SAndEscInOnePassSwitchSoundAndTheMenuStays) {
  std::vector<std::string> trace;
  HeadlessOptions options;
  options.script = "2 press Esc\n";
  options.trace = &trace;
  HeadlessHost host;
  std::string error;
  ASSERT_TRUE(host.Configure(options, &error)) << error;
  PcReset(&host);
  DosReset("");
  VideoStartup();
  TextStartup();
  TimerStartup();
  SoundStartup();
  InitGraphics();
  LoadRomFont();
  InstallKeyboard();
  InstallTimer(100);
  InitPalette();
  LoadPalette(PaletteBuffer);
  BackBuffer = DosAllocate(64000);
  SoundEnabled = 1;
  KeyState[kScanS] = KeyState[kScanEsc] = 1;
  RunMenu();
  EXPECT_EQ(SoundEnabled, 0);
  EXPECT_GE(Seconds(MachineTime), 2.0);  // it quit on the second Esc only
  RemoveTimer();
  RemoveKeyboard();
  DosFree(BackBuffer);
}
