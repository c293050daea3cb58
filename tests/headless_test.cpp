// The test harness host on its own: the clock, the keyboard it plays from a
// script, its trace, its screenshots. Driven the way the stand-in PC drives
// it, through WaitUntil and TakeKeyByte.
#include "host/headless/headless.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/png.h"
#include "memory_use.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

// Checks the harness host by comparing the key bytes, quit moments, trace lines and pictures it
// gives with values worked out by hand. Most key tests build a host from a script, let machine
// time run while taking each byte as it falls due, and compare the resulting list of arrivals.
// Times are whole machine cycles, kMachineHz to the second, so equality is exact to the cycle. A
// host carries its clock and pending keys along, so table tests build a new one for each case.
struct Arrival {
  uint64_t time;
  uint8_t byte;
  bool operator==(const Arrival&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Arrival. The byte is cast to int because a uint8_t would print as a character.
void PrintTo(const Arrival& arrival, std::ostream* out) {
  *out << "{" << double(arrival.time) / kMachineHz << " s, 0x" << std::hex << int(arrival.byte)
       << "}";
}

Arrival At(double seconds, uint8_t byte) {
  return {MachineTimeOf(seconds), byte};
}

// A host set up from a script; fails the test on a bad one.
std::unique_ptr<HeadlessHost> HostFor(const std::string& script, double idle_limit = 600) {
  auto host = std::make_unique<HeadlessHost>();
  HeadlessOptions options;
  options.script = script;
  options.idle_limit = idle_limit;
  std::string error;
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning a
  // host cannot do. A bad script is reported here and the test goes on with the host.
  EXPECT_TRUE(host->Configure(options, &error)) << error;
  return host;
}

// Lets machine time run to `seconds` as the PC would, taking every key byte
// the moment the host lets it arrive.
std::vector<Arrival> KeyBytes(HeadlessHost& host, double seconds) {
  // Two loops: the inner one empties what is due at this instant, since a grey key gives two bytes
  // at one time; the outer one moves time on.
  std::vector<Arrival> arrivals;
  const uint64_t end = MachineTimeOf(seconds);
  while (true) {
    uint8_t byte;
    while (host.TakeKeyByte(host.Now(), byte)) arrivals.push_back({host.Now(), byte});
    // Checked after the bytes are taken, so one due exactly at the end is still in the list.
    if (host.Now() >= end) return arrivals;
    // The wait may end early, at a key, so the same deadline is asked for again until it is
    // reached.
    host.WaitUntil(end);
  }
}

std::string ScriptError(const std::string& script) {
  std::vector<ScriptEvent> events;
  std::string error;
  EXPECT_FALSE(ParseScript(script, "play.txt", &events, &error)) << script;
  return error;
}

// The repeat n of a key held from `down` seconds: 0.5 s, then 10.9 a second.
double RepeatTime(double down, int n) {
  return down + 0.5 + n / 10.9;
}

class InTemporaryDirectory : public ::testing::Test {
 protected:
  // An empty path means there is no folder to work in; the fatal failure here keeps the test body
  // from running and writing its files elsewhere.
  void SetUp() override { ASSERT_FALSE(directory_.empty()); }
  Scratch scratch_{Scratch::kEmpty, Scratch::kEnter};
  // Refers into scratch_, so it must be declared after it: members are initialised in the order of
  // declaration.
  const fs::path& directory_ = scratch_.dir();
};

// A break byte is the make byte with bit 7 set: E is 0x12 down and 0x92 up. A press is a down and
// an up 0.05 s later. No key here is held for 0.5 s, so no repeat comes in between.
TEST(HeadlessKeys, ScriptEventsBecomeSetOneBytesAtTheirTime) {
  struct Case {
    const char* script;
    std::vector<Arrival> bytes;
  };
  const Case cases[] = {
      {"1 press E", {At(1, 0x12), At(1.05, 0x92)}},
      {"1.25 down 0x1E\n1.3 up 0x1E", {At(1.25, 0x1E), At(1.3, 0x9E)}},
      // Grey arrows: the prefix goes before the make and before the break.
      {"2 press Left", {At(2, 0xE0), At(2, 0x4B), At(2.05, 0xE0), At(2.05, 0xCB)}},
      {"0 press right", {At(0, 0xE0), At(0, 0x4D), At(0.05, 0xE0), At(0.05, 0xCD)}},
      // Two keys at once, as a player's fingers do.
      {"1 down S\n1 down Esc\n1.1 up Esc\n1.2 up S",
       {At(1, 0x1F), At(1, 0x01), At(1.1, 0x81), At(1.2, 0x9F)}},
  };
  for (const Case& c : cases) {
    auto host = HostFor(c.script);
    EXPECT_EQ(KeyBytes(*host, 3), c.bytes) << c.script;
  }
}

TEST(HeadlessKeys, NamesAreKeyPositions) {
  struct Case {
    const char* name;
    Key key;
  };
  // Codes do not follow from counting: F9 is F1 + 8 = 0x43, but F12 is 0x58, not 0x3B + 11 = 0x46.
  // Names are taken in either case.
  const Case cases[] = {
      {"Esc", kKeyEsc},   {"ESC", kKeyEsc}, {"E", 0x12},     {"h", 0x23},     {"C", 0x2E},
      {"S", 0x1F},        {"A", 0x1E},      {"Q", 0x10},     {"Z", 0x2C},     {"M", 0x32},
      {"L", 0x26},        {"P", 0x19},      {"1", 0x02},     {"0", 0x0B},     {"F9", 0x43},
      {"F1", 0x3B},       {"F12", 0x58},    {"Space", 0x39}, {"Enter", 0x1C}, {"Up", kKeyUp},
      {"Down", kKeyDown}, {"0x1e", 0x1E},   {"0x00", 0x00},  {"0x7F", 0x7F},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyFromName(c.name), std::optional<Key>(c.key)) << c.name;
  // A number must fit in seven bits, as bit 7 marks a release: 0x7F is the last one taken and 0x80
  // the first refused.
  for (const char* bad : {"Foo", "0x80", "0xE0", "0x", "0x123", "", "F13", "AB"}) {
    EXPECT_EQ(KeyFromName(bad), std::nullopt) << bad;
  }
}

TEST(HeadlessKeys, AHeldKeyRepeatsAfterHalfASecondTenPointNineTimesASecond) {
  auto host = HostFor("1 down S\n3 up S");
  std::vector<Arrival> expected = {At(1, 0x1F)};
  for (int n = 0; RepeatTime(1, n) < 3; ++n) expected.push_back(At(RepeatTime(1, n), 0x1F));
  expected.push_back(At(3, 0x9F));
  // One make, 17 repeats, one break. The last repeat is n = 16 at about 2.968 s; n = 17 would fall
  // at about 3.060 s, after the release.
  ASSERT_EQ(expected.size(), 1 + 17 + 1u);
  // Runs far past the release at 3 s, so that a repeat which outlived it would show up as an extra
  // byte.
  const std::vector<Arrival> bytes = KeyBytes(*host, 10);
  ASSERT_EQ(bytes.size(), expected.size());
  // Exact to a cycle over the whole hold: the period does not drift.
  for (size_t i = 0; i < bytes.size(); ++i) {
    // One cycle of slack covers rounding in the expected time. A period rounded to whole cycles
    // and added up could be off by more than that after 16 periods.
    EXPECT_NEAR(double(bytes[i].time), double(expected[i].time), 1) << "byte " << i;
    EXPECT_EQ(bytes[i].byte, expected[i].byte) << "byte " << i;
  }
}

TEST(HeadlessKeys, AGreyArrowRepeatsWithItsPrefix) {
  // Released between the repeats at about 0.592 s and 0.683 s, so exactly two repeats come, each
  // with both bytes.
  auto host = HostFor("0 down Left\n0.6 up Left");
  EXPECT_EQ(KeyBytes(*host, 1),
            (std::vector<Arrival>{At(0, 0xE0), At(0, 0x4B), At(0.5, 0xE0), At(0.5, 0x4B),
                                  At(RepeatTime(0, 1), 0xE0), At(RepeatTime(0, 1), 0x4B),
                                  At(0.6, 0xE0), At(0.6, 0xCB)}));
}

TEST(HeadlessKeys, OnlyTheKeyPressedLastRepeats) {
  // Left held, S pressed over it: Left's repeat stops for good, S repeats
  // while held, and nothing repeats once S is up though Left is still down.
  auto host = HostFor("0 down 0x4B\n0.55 down S\n1.2 up S\n3 up 0x4B");
  // The next repeat of 0x4B would be due at about 0.592 s; S going down at 0.55 s cancels it.
  std::vector<Arrival> expected = {At(0, 0x4B), At(0.5, 0x4B), At(0.55, 0x1F)};
  // S counts its own half second from 0.55 s: repeats at 1.05 s and about 1.142 s, the next being
  // too late for the release at 1.2 s.
  for (int n = 0; RepeatTime(0.55, n) < 1.2; ++n) expected.push_back(At(RepeatTime(0.55, n), 0x1F));
  expected.push_back(At(1.2, 0x9F));
  expected.push_back(At(3, 0xCB));
  const std::vector<Arrival> bytes = KeyBytes(*host, 4);
  ASSERT_EQ(bytes.size(), expected.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_NEAR(double(bytes[i].time), double(expected[i].time), 1) << "byte " << i;
    EXPECT_EQ(bytes[i].byte, expected[i].byte) << "byte " << i;
  }
}

TEST(HeadlessKeys, AReleaseAtTheMomentOfARepeatComesFirst) {
  // The first repeat and the release both fall at 0.5 s. If the repeat went first, a second 0x12
  // would stand before the 0x92.
  auto host = HostFor("0 down E\n0.5 up E");
  EXPECT_EQ(KeyBytes(*host, 2), (std::vector<Arrival>{At(0, 0x12), At(0.5, 0x92)}));
}

TEST(HeadlessKeys, ABytePendsUntilItsTimeAndWaitsEndWhenInputArrives) {
  auto host = HostFor("0.5 press E");
  uint8_t byte;
  // A wait that a key would cut short ends at the key.
  EXPECT_EQ(host->WaitUntil(MachineTimeOf(0.2)), MachineTimeOf(0.2));
  EXPECT_FALSE(host->TakeKeyByte(host->Now(), byte));
  EXPECT_EQ(host->WaitUntil(MachineTimeOf(9)), MachineTimeOf(0.5));
  // Time never goes back, even for a deadline already past.
  EXPECT_EQ(host->WaitUntil(0), MachineTimeOf(0.5));
  // The time passed in decides, not the host's own clock: that already stands at 0.5 s, yet one
  // cycle earlier nothing is due. The refusal must leave the byte in place for the next call.
  EXPECT_FALSE(host->TakeKeyByte(MachineTimeOf(0.5) - 1, byte));
  ASSERT_TRUE(host->TakeKeyByte(host->Now(), byte));
  EXPECT_EQ(byte, 0x12);
  // A byte is handed out once; the release is not due until 0.55 s.
  EXPECT_FALSE(host->TakeKeyByte(host->Now(), byte));
}

TEST(HeadlessScript, MalformedLinesAreNamedByFileAndLine) {
  struct Case {
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"1 press Foo", "play.txt:1: unknown key 'Foo'"},
      {"# warm-up\n\n  2.5 jump", "play.txt:3: unknown action 'jump'"},
      {"1 press E\nx press E", "play.txt:2: 'x' is not a time in seconds"},
      {"-1 quit", "play.txt:1: '-1' is not a time in seconds"},
      {"1.2.3 quit", "play.txt:1: '1.2.3' is not a time in seconds"},
      {"1e3 quit", "play.txt:1: '1e3' is not a time in seconds"},
      {"1", "play.txt:1: an action must follow the time"},
      {"1 down", "play.txt:1: down needs a key"},
      {"1 press 0x9E", "play.txt:1: unknown key '0x9E'"},
      {"1 shot", "play.txt:1: shot needs a file name"},
      {"1 quit now", "play.txt:1: unexpected 'now' after quit"},
      {"1 up E S", "play.txt:1: unexpected 'S' after up"},
      {"1 Quit", "play.txt:1: unknown action 'Quit'"},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptError(c.script), c.error) << c.script;
}

TEST(HeadlessScript, CommentsBlankLinesAndLineEndsAreIgnored) {
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(ParseScript("# a round\n\n\t\n1 press E # easy\r\n  2 shot a.png\n3 quit\n# end",
                          "play.txt", &events, &error))
      << error;
  // The three actions make four events, as the press becomes a down and an up. Fatal, because the
  // lines below index into the list.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].action, ScriptEvent::kDown);
  EXPECT_EQ(events[1].action, ScriptEvent::kUp);
  EXPECT_EQ(events[1].time, MachineTimeOf(1.05));
  EXPECT_EQ(events[2].path, "a.png");
  EXPECT_EQ(events[3].action, ScriptEvent::kQuit);
  // The list still holds the four events from above; parsing an empty script must clear it, not
  // add to it.
  EXPECT_TRUE(ParseScript("", "play.txt", &events, &error));
  EXPECT_TRUE(events.empty());
}

TEST(HeadlessScript, EventsOutOfOrderAreSortedKeepingTheOrderOfEqualTimes) {
  // E goes down and up at the same time, so a sort that did not keep the order of equals could
  // release it before it was pressed. H before C at 2 s and C before H at 2.5 s show that the
  // script's order decides, not the key code.
  auto host = HostFor("2 down H\n1 down E\n2 down C\n1 up E\n2.5 up C\n2.5 up H");
  EXPECT_EQ(KeyBytes(*host, 3), (std::vector<Arrival>{At(1, 0x12), At(1, 0x92), At(2, 0x23),
                                                      At(2, 0x2E), At(2.5, 0xAE), At(2.5, 0xA3)}));
}

TEST(HeadlessQuit, TheScriptsQuitHoldsFromItsMomentOn) {
  auto host = HostFor("1.5 quit");
  EXPECT_FALSE(host->QuitRequested());
  // The quit ends the wait just as a key does, instead of letting it run to 100 s.
  EXPECT_EQ(host->WaitUntil(MachineTimeOf(100)), MachineTimeOf(1.5));
  EXPECT_TRUE(host->QuitRequested());
  host->WaitUntil(MachineTimeOf(2));
  EXPECT_TRUE(host->QuitRequested());
}

TEST(HeadlessQuit, TheHostQuitsByItselfTheIdleLimitAfterTheLastKeyEvent) {
  struct Case {
    const char* script;
    double idle_limit;
    double quit_at;
  };
  // The limit runs from the last key event: 3 + 0.05 + 10 = 13.05 for the press. A limit of 0
  // quits at the start, so the loop below is never entered.
  const Case cases[] = {
      {"", 600, 600},
      {"3 press E", 10, 13.05},  // counted from the release
      {"3 down S", 10, 13},      // a held key's repeats are no activity
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    auto host = HostFor(c.script, c.idle_limit);
    // The bound of 10000 s turns a host that never quits into a failed comparison, not an endless
    // loop.
    while (!host->QuitRequested() && host->Now() < MachineTimeOf(10000)) {
      host->WaitUntil(host->Now() + MachineTimeOf(100));
    }
    EXPECT_EQ(host->Now(), MachineTimeOf(c.quit_at)) << c.script;
  }
}

TEST(HeadlessQuit, APlayersKeysPutTheIdleLimitBack) {
  auto host = HostFor("", 10);
  host->WaitUntil(MachineTimeOf(8));
  host->KeyDown(kKeyRight);
  // The key went down at 8 s, which keeps the host from quitting at 10 s.
  EXPECT_EQ(host->WaitUntil(MachineTimeOf(100)), MachineTimeOf(8 + 0.5));  // the first repeat
  host->KeyUp(kKeyRight);
  while (!host->QuitRequested()) host->WaitUntil(MachineTimeOf(100));
  // Counted from the release at 8.5 s: 8.5 + 10 = 18.5.
  EXPECT_EQ(host->Now(), MachineTimeOf(18.5));
}

TEST(HeadlessQuit, APlayersPressIsHeldForFiftyMilliseconds) {
  auto host = HostFor("2 press C");
  host->WaitUntil(MachineTimeOf(1));
  host->Press(kKeyDown);
  // Quitting only raises the flag: time still runs and keys still arrive afterwards, both the
  // player's release at 1.05 s and the script's C at 2 s.
  host->Quit();
  EXPECT_TRUE(host->QuitRequested());
  EXPECT_EQ(KeyBytes(*host, 3),
            (std::vector<Arrival>{At(1, 0xE0), At(1, 0x50), At(1.05, 0xE0), At(1.05, 0xD0),
                                  At(2, 0x2E), At(2.05, 0xAE)}));
}

TEST(HeadlessClock, TheSeedIsTheTimeOfDayAtStartInHundredths) {
  struct Case {
    uint32_t seed;
    TimeOfDay time;
  };
  // 123456 hundredths are 1234.56 s, which is 20 min 34.56 s. A day has 24 * 3600 * 100 = 8640000
  // hundredths, so that seed is midnight again.
  const Case cases[] = {
      {0, {0, 0, 0, 0}},       {123456, {0, 20, 34, 56}},      {8639999, {23, 59, 59, 99}},
      {8640000, {0, 0, 0, 0}}, {4294967295u, {2, 27, 52, 95}},  // 4294967295 mod 8640000 = 887295
  };
  for (const Case& c : cases) {
    HeadlessHost host;
    HeadlessOptions options;
    options.seed = c.seed;
    std::string error;
    ASSERT_TRUE(host.Configure(options, &error));
    const TimeOfDay time = host.Clock();
    EXPECT_EQ(std::vector<int>({time.hour, time.minute, time.second, time.hundredths}),
              std::vector<int>({c.time.hour, c.time.minute, c.time.second, c.time.hundredths}))
        << c.seed;
  }
}

TEST(HeadlessClock, TheSeededClockRunsOnWithMachineTimeAndWrapsAtMidnight) {
  HeadlessHost host;
  HeadlessOptions options;
  options.seed = 8639990;  // 23:59:59.90
  std::string error;
  ASSERT_TRUE(host.Configure(options, &error));
  // The first 0.1 s reaches midnight; the other 61.4 s give 00:01:01.40.
  host.WaitUntil(MachineTimeOf(61.5));
  const TimeOfDay time = host.Clock();
  EXPECT_EQ(std::vector<int>({time.hour, time.minute, time.second, time.hundredths}),
            std::vector<int>({0, 1, 1, 40}));
}

TEST_F(InTemporaryDirectory, TheTraceGivesEachEventItsTimeInSeconds) {
  std::vector<std::string> lines;
  HeadlessHost host;
  HeadlessOptions options;
  options.trace = &lines;
  options.trace_path = "trace.txt";
  std::string error;
  EXPECT_FALSE(host.Tracing());
  ASSERT_TRUE(host.Configure(options, &error)) << error;
  EXPECT_TRUE(host.Tracing());
  host.Trace(0, "mode 0x13");
  host.Trace(kMachineHz * 3 / 2, "timer 11931");
  // One cycle past 754 s must still show in the sixth decimal, so the time needs nine significant
  // digits; a stream's default of six would print just 754.
  host.Trace(kMachineHz * 754 + 1, "key 0x1E");
  const std::vector<std::string> expected = {"0.000000 mode 0x13", "1.500000 timer 11931",
                                             "754.000001 key 0x1E"};
  EXPECT_EQ(lines, expected);
  // The file is read back only after this call has reported success; the lines in memory are there
  // as soon as they are traced.
  ASSERT_TRUE(host.FinishTrace(&error)) << error;
  std::ifstream file("trace.txt");
  std::vector<std::string> written;
  for (std::string line; std::getline(file, line);) written.push_back(line);
  EXPECT_EQ(written, expected);
}

TEST(HeadlessConfigure, BadSettingsAreRefusedWithTheirReason) {
  struct Case {
    HeadlessOptions options;
    const char* error;
  };
  Case cases[3];
  cases[0].options.trace_path = "/nonexistent/trace.txt";
  cases[0].error = "cannot write /nonexistent/trace.txt: No such file or directory";
  cases[1].options.idle_limit = -1;
  cases[1].error = "the idle limit must be a number of seconds from 0 up";
  cases[2].options.script = "0 press E\n1 press Foo";
  cases[2].options.script_name = "script.txt";
  cases[2].error = "script.txt:2: unknown key 'Foo'";
  for (const Case& c : cases) {
    HeadlessHost host;
    std::string error;
    EXPECT_FALSE(host.Configure(c.options, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(InTemporaryDirectory, AShotIsWhatTheScreenShows) {
  auto host = HostFor("1 shot scripted.png\n2 quit");
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  std::string error;

  // Before the first retrace nothing is on screen: black.
  ASSERT_TRUE(host->Shot("early.png", &error)) << error;
  // Read back by the bare name, which works because the fixture makes its folder the current one.
  ASSERT_TRUE(ReadPng("early.png", &rgb, &width, &height, &error)) << error;
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  EXPECT_EQ(rgb, std::vector<uint8_t>(320 * 200 * 3, 0));

  // The picture takes the first 320 * 200 = 64000 bytes of the memory; the palette is 256 entries
  // of three bytes.
  std::vector<uint8_t> vram(65536, 0), dac(768, 0);
  // Palette levels run from 0 to 63 and are stretched to 0 to 255: 63 becomes 255 and 21 becomes
  // 85, the values checked below.
  dac[3 * 7 + 0] = 63;  // index 7: red
  dac[3 * 9 + 2] = 21;  // index 9: dark blue
  // The host goes on reading these two buffers after the call, so they must outlive every later
  // shot.
  host->Retrace(0, vram.data(), dac.data());
  // The memory is the screen: later writes show without another retrace.
  vram[0] = 7;
  // Offset 63999, the last pixel of the picture; with offset 0 it checks both ends of the rows and
  // columns.
  vram[320 * 199 + 319] = 9;
  // Time passes the scripted shot at 1 s here, after the two pixels were written, so the file must
  // hold them.
  host->WaitUntil(MachineTimeOf(1.5));
  ASSERT_TRUE(ReadPng("scripted.png", &rgb, &width, &height, &error)) << error;
  EXPECT_EQ(rgb, FrameToRgb(vram.data(), dac.data()));
  EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 3), (std::vector<uint8_t>{255, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(rgb.end() - 3, rgb.end()), (std::vector<uint8_t>{0, 0, 85}));

  EXPECT_FALSE(host->Shot("/nonexistent/x.png", &error));
  EXPECT_NE(error.find("/nonexistent/x.png"), std::string::npos) << error;
}

TEST(HeadlessPlayer, ThePlayerSeesEveryRetraceAndKeysActAtItsTime) {
  std::vector<uint64_t> seen;
  HeadlessHost host;
  HeadlessOptions options;
  options.player = [&](const Screen& screen, HeadlessHost& player_host) {
    seen.push_back(screen.time);
    // The second retrace is at cycle 2000, so the press must arrive at exactly that time and its
    // release 0.05 s later.
    if (seen.size() == 2) player_host.Press(0x12);
  };
  std::string error;
  ASSERT_TRUE(host.Configure(options, &error));
  std::vector<uint8_t> vram(65536), dac(768);
  // The clock is brought to the retrace's time first, because a press takes effect at the host's
  // current time.
  host.WaitUntil(1000);
  host.Retrace(1000, vram.data(), dac.data());
  host.WaitUntil(2000);
  host.Retrace(2000, vram.data(), dac.data());
  EXPECT_EQ(seen, (std::vector<uint64_t>{1000, 2000}));
  EXPECT_EQ(KeyBytes(host, 1),
            (std::vector<Arrival>{{2000, 0x12}, {2000 + MachineTimeOf(0.05), 0x92}}));
}

// A bot presses keys for machine hours: the host keeps only what is still
// to come, so the memory it holds after an hour is what it held after ten
// minutes.
TEST(HeadlessPlayer, AnHourOfPressesHoldsNoMoreMemoryThanTenMinutes) {
  HeadlessHost host;
  HeadlessOptions options;
  int frames = 0;
  options.player = [&](const Screen&, HeadlessHost& player_host) {
    // One press every 20 frames, about 0.29 s apart, so each is released before the next. Frames
    // 20 and 60 press Left, 40 and 80 Right.
    if (++frames % 20 == 0) player_host.Press(frames % 40 ? kKeyLeft : kKeyRight);
  };
  std::string error;
  ASSERT_TRUE(host.Configure(options, &error));
  std::vector<uint8_t> vram(65536), dac(768);
  const uint64_t frame = kMachineHz / 70;
  size_t after_ten_minutes = 0;
  for (uint64_t time = frame; time <= MachineTimeOf(3600); time += frame) {
    host.WaitUntil(time);
    uint8_t byte;
    // Takes the bytes as the PC would; left alone they would pile up in the host and spoil the
    // measurement.
    while (host.TakeKeyByte(host.Now(), byte)) {
    }
    host.Retrace(time, vram.data(), dac.data());
    // True once only: time is a multiple of frame, and 70 * 600 = 42000 frames make ten minutes.
    if (time / frame == 70 * 600) after_ten_minutes = HeapBytesInUse();
  }
  // Makes sure that the player really ran for the hour, about 252000 frames, and that the
  // ten-minute mark was passed.
  EXPECT_GT(frames, 70 * 3500);
  // The other 50 minutes bring 210000 / 20 = 10500 presses, so keeping even one byte for each
  // would exceed the 4096 allowed.
  EXPECT_LT(HeapBytesInUse(), after_ten_minutes + 4096);
}

}  // namespace

namespace {

// Whether any pixel of the rectangle is lit: on a picture of index 0 only
// the texts are.
bool Lit(const Screen& screen, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (screen.Pixel(x, y) != 0) return true;
    }
  }
  return false;
}

TEST_F(InTemporaryDirectory, APlayerWatchesTheScreenAndGoesThroughTheCreditsAndOut) {
  // 320 * 200 zero bytes: a background of index 0, so that any lit pixel the player finds belongs
  // to a text.
  std::ofstream("fall.pic", std::ios::binary) << std::string(64000, '\0');
  enum { kWaitingForTitle, kInCredits, kBackAtTitle, kQuitting } stage = kWaitingForTitle;
  std::vector<std::string> trace;
  HeadlessOptions options;
  options.seed = 7;
  options.trace = &trace;
  // If an awaited screen never comes, no key is pressed and this limit ends the run; the check of
  // the stage then fails.
  options.idle_limit = 30;
  options.player = [&](const Screen& screen, HeadlessHost& host) {
    const bool title = Lit(screen, 0, 60, 320, 76);      // "FALLDOWNS"
    const bool credits = Lit(screen, 18, 100, 60, 116);  // "programming and..."
    // The stage moves on together with the press, so later retraces that still show the same
    // screen do not press again.
    if (stage == kWaitingForTitle && title && !credits) {
      host.Press(0x2E);  // C
      stage = kInCredits;
    } else if (stage == kInCredits && credits) {
      host.Press(kKeyEsc);  // any key ends the credits
      stage = kBackAtTitle;
    } else if (stage == kBackAtTitle && title && !credits) {
      host.Press(kKeyEsc);
      stage = kQuitting;
    }
  };
  std::string error;
  EXPECT_EQ(RunHeadless(options, &error), 0) << error;
  EXPECT_EQ(stage, kQuitting);
  ASSERT_FALSE(trace.empty());
  // Cuts off the time before the first blank. Going back to text mode must be the last thing
  // traced.
  EXPECT_EQ(trace.back().substr(trace.back().find(' ') + 1), "mode text");
  // Well before the idle limit: the Esc ended the program.
  EXPECT_LT(std::stod(trace.back()), 5.0);
}

TEST(HeadlessRun, BadOptionsDoNotStartTheProgram) {
  HeadlessOptions options;
  options.script = "1 hold E";
  options.script_name = "keys.txt";
  std::string error;
  // A script that does not parse gives 64 as the result, with the parser's message passed on
  // unchanged.
  EXPECT_EQ(RunHeadless(options, &error), 64);
  EXPECT_EQ(error, "keys.txt:1: unknown action 'hold'");
}

}  // namespace
