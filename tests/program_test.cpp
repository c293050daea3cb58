// The falldowns program as a user starts it, on the headless host: each run
// a fresh directory, its own fall.pic, a script for the keys, and the trace
// of what the machine did.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <csignal>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "falldowns_run.h"
#include "host/png.h"

namespace {

constexpr double kMachineHz = 1193180;

using falldowns_run::Result;
using falldowns_run::TimerDivisors;

class Program : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }

  // fall.pic of `size` bytes: the built picture where there is one, cut
  // short or lengthened with zeros.
  void Picture(size_t size) {
    std::string bytes = ReadFile(FALLDOWNS_PICTURE);
    bytes.resize(size, '\0');
    WriteFile(dir_ / "fall.pic", bytes);
  }

  // Runs the program in the directory with `script` as its input; `env`
  // adds variables or, with a value of nullopt, removes them.
  Result Run(const std::vector<std::string>& args, const std::string& script,
             const std::map<std::string, std::optional<std::string>>& env = {}) {
    falldowns_run::Run run;
    run.args = args;
    run.script = script;
    run.env = {{"FALLDOWNS_IDLE_LIMIT", "60"}};
    for (const auto& [name, value] : env) run.env[name] = value;
    const Result result = falldowns_run::RunFalldowns(dir_, run);
    EXPECT_EQ(result.signal, 0) << "the program was killed";
    return result;
  }

  const Scratch scratch_{Scratch::kEmpty};
  const fs::path& dir_ = scratch_.dir();
};

const char kMissingMessage[] = "Probleem!!! Kan bestand niet vinden\\.\r?\n";
const char kShortMessage[] = "Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n";

TEST_F(Program, APictureThatCannotBeReadEndsTheProgramWithTheMachineRestored) {
  enum Kind { kFile, kDirectory, kFifo, kLink };
  struct Case {
    const char* what;
    std::optional<size_t> size;  // none: no file
    Kind kind;
    const char* out;  // a pattern
    int code;
  };
  const Case cases[] = {
      {"missing", std::nullopt, kFile, kMissingMessage, 1},
      {"a directory", std::nullopt, kDirectory, kMissingMessage, 1},
      {"a FIFO", std::nullopt, kFifo, kMissingMessage, 1},
      {"a symbolic link to no file", std::nullopt, kLink, kMissingMessage, 1},
      {"a symbolic link to a short file", 100, kLink, kShortMessage, 100},
      {"a symbolic link to a picture", 64000, kLink, "", 0},
      {"empty", 0, kFile, kShortMessage, 100},
      {"one byte short", 63999, kFile, kShortMessage, 100},
      {"exactly one picture", 64000, kFile, "", 0},
      {"one byte more", 64001, kFile, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "fall.pic");
    fs::remove_all(dir_ / "art");
    if (c.size) Picture(*c.size);
    if (c.kind == kDirectory) fs::create_directory(dir_ / "fall.pic");
    if (c.kind == kFifo) {
      ASSERT_EQ(mkfifo((dir_ / "fall.pic").c_str(), 0644), 0);
    }
    if (c.kind == kLink) {
      // The picture kept in a folder of its own, reached through a link.
      fs::create_directory(dir_ / "art");
      if (c.size) fs::rename(dir_ / "fall.pic", dir_ / "art" / "playfield");
      fs::create_symlink("art/playfield", dir_ / "fall.pic");
    }
    const Result result = Run({}, "1 quit\n");
    EXPECT_TRUE(std::regex_match(result.out, std::regex(c.out))) << "stdout: " << result.out;
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.err, "");
    // Whatever the end, the timer is back at its normal rate and the
    // display in text mode.
    ASSERT_FALSE(result.trace.empty());
    EXPECT_EQ(result.trace.back(), "mode text");
    const std::vector<int> divisors = TimerDivisors(result);
    ASSERT_GE(divisors.size(), 2u);
    EXPECT_EQ(std::vector<int>(divisors.end() - 2, divisors.end()),
              (std::vector<int>{11931, 65535}));
  }
}

TEST_F(Program, ACueSoundsUntilItsFifthTick) {
  // The credits' cue sounds while the game waits for a key without waiting
  // for the retrace, so no tick is dropped. The tone ends at the tick that
  // brings SoundTicks to 5. Every (ChainLimit + 1)-th tick goes on to the
  // system's clock handler, which raises the user tick once more, so one of
  // the five can come with the tick before it: four or five clock ticks.
  struct Case {
    std::vector<std::string> args;
    int divisor;
  };
  const Case cases[] = {{{}, 11931}, {{"-turbo", "200"}, 3977}};
  Picture(64000);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result result = Run(c.args, "1 press C\n2 quit\n");
    EXPECT_EQ(result.code, 0);
    size_t tone = 0;
    while (tone < result.trace.size() && result.trace[tone].rfind("tone ", 0) != 0) ++tone;
    ASSERT_LT(tone, result.trace.size()) << "no cue";
    EXPECT_EQ(result.trace[tone], "tone 5013");  // 1193180 / 238
    size_t silence = tone + 1;
    while (silence < result.trace.size() && result.trace[silence] != "silence") ++silence;
    ASSERT_LT(silence, result.trace.size());
    EXPECT_GE(result.times[tone], 1.0);

    // The silence falls on a tick; count the ticks since the tone began.
    const double period = c.divisor / kMachineHz;
    const double periods = (result.times[silence] - result.times[tone]) / period;
    const int ticks = int(std::ceil(periods - 0.001));
    EXPECT_GE(ticks, 4) << periods << " tick periods";
    EXPECT_LE(ticks, 5) << periods << " tick periods";
  }
}

TEST_F(Program, AShotShowsTheTitleScreen) {
  Picture(64000);
  const Result result = Run({}, "0.5 shot title.png\n1 quit\n");
  EXPECT_EQ(result.code, 0);
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  std::string error;
  ASSERT_TRUE(ReadPng((dir_ / "title.png").string(), &rgb, &width, &height, &error)) << error;
  ASSERT_EQ(width * height, 64000);
  // Index 0 is the light-grey background, (50, 50, 50) of 63.
  if (ReadFile(FALLDOWNS_PICTURE).empty()) {
    EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 3),
              (std::vector<uint8_t>{203, 203, 203}));
  }
  EXPECT_NE(rgb, std::vector<uint8_t>(rgb.size(), 0)) << "the shot is black";
}

TEST_F(Program, WithoutInputTheHostQuitsAfterTheIdleLimit) {
  Picture(64000);
  const Result result =
      Run({}, "", {{"FALLDOWNS_INPUT", std::nullopt}, {"FALLDOWNS_IDLE_LIMIT", "2.5"}});
  EXPECT_EQ(result.code, 0);
  ASSERT_FALSE(result.trace.empty());
  EXPECT_EQ(result.trace.back(), "mode text");
  EXPECT_NEAR(result.times.back(), 2.5, 0.05);
  EXPECT_TRUE(fs::exists(dir_ / "high.dat")) << "not the normal shutdown";
}

TEST_F(Program, QuitSignalsEndTheProgramThroughItsShutdown) {
  // The idle limit is far off: only a signal can end the run this soon.
  constexpr double kIdleLimit = 1e6;
  Picture(64000);
  struct Case {
    const char* what;
    std::vector<int> signals;  // back to back
  };
  const Case cases[] = {
      {"SIGINT", {SIGINT}},
      {"SIGTERM", {SIGTERM}},
      {"SIGHUP", {SIGHUP}},
      {"SIGQUIT", {SIGQUIT}},
      // A logout, and a terminal closing (its shell's SIGHUP, then the
      // kernel's): the later signal must not cut the save short.
      {"SIGTERM, then SIGHUP", {SIGTERM, SIGHUP}},
      {"SIGHUP twice", {SIGHUP, SIGHUP}},
      {"SIGINT three times", {SIGINT, SIGINT, SIGINT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "high.dat");
    falldowns_run::Run run;
    run.script = "";
    run.env = {{"FALLDOWNS_INPUT", std::nullopt},
               {"FALLDOWNS_IDLE_LIMIT", std::to_string(kIdleLimit)}};
    run.meanwhile = falldowns_run::Signals(c.signals);
    const Result result = falldowns_run::RunFalldowns(dir_, run);
    EXPECT_EQ(result.signal, 0) << "a signal killed the program: " << strsignal(result.signal);
    EXPECT_EQ(result.code, 0);
    ASSERT_FALSE(result.trace.empty());
    EXPECT_EQ(result.trace.back(), "mode text") << "the machine was not restored";
    EXPECT_LT(result.times.back(), kIdleLimit / 2) << "the signal did not end the program";
    EXPECT_EQ(ReadFile(dir_ / "high.dat"), "0\r\n") << "the best score was not saved";
  }
}

// The signals the kernel says the process ignores.
bool Ignores(pid_t pid, int signal) {
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigIgn:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
  return false;
}

TEST_F(Program, ASignalIgnoredAtTheStartStaysIgnored) {
  // nohup ignores SIGHUP, and a shell's background job SIGINT and SIGQUIT:
  // the game started so must outlive them, and still end on SIGTERM.
  Picture(64000);
  for (const int ignored : {SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(ignored));
    fs::remove(dir_ / "high.dat");
    falldowns_run::Run run;
    run.script = "";
    run.env = {{"FALLDOWNS_INPUT", std::nullopt}, {"FALLDOWNS_IDLE_LIMIT", "1000000"}};
    run.ignored = {ignored};
    bool ignoring = false, lived = false;
    run.meanwhile = [&](pid_t pid) {
      ignoring = Ignores(pid, ignored) && !falldowns_run::Catches(pid, ignored);
      kill(pid, ignored);
      // Long enough for a caught signal's shutdown to have ended the run.
      usleep(300000);
      lived = kill(pid, 0) == 0 && !fs::exists(dir_ / "high.dat");
      kill(pid, SIGTERM);
    };
    const Result result = falldowns_run::RunFalldowns(dir_, run);
    EXPECT_TRUE(ignoring) << "the game caught the signal it was started ignoring";
    EXPECT_TRUE(lived) << "the ignored signal ended the game";
    EXPECT_EQ(result.signal, 0) << strsignal(result.signal);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(ReadFile(dir_ / "high.dat"), "0\r\n");
  }
}

TEST_F(Program, ATraceThatCannotBeWrittenEndsWithAnInputOutputError) {
  // The game plays and saves as ever; what a test would read of it is lost,
  // and the exit code says so.
  Picture(64000);
  const Result result = Run({}, "1 quit\n", {{"FALLDOWNS_TRACE", "/dev/full"}});
  EXPECT_EQ(result.code, 74);
  EXPECT_EQ(result.err,
            "falldowns: cannot write /dev/full: No space left on device (exit code 74)\n");
  EXPECT_EQ(ReadFile(dir_ / "high.dat"), "0\r\n");
}

TEST_F(Program, AScriptThroughAPipeIsRead) {
  // As a shell's <(...) hands it over: the quit at 2 s ends the run long
  // before the idle limit would.
  Picture(64000);
  const std::string command = "cd '" + dir_.string() +
                              "' && FALLDOWNS_HOST=headless FALLDOWNS_IDLE_LIMIT=1000000 "
                              "FALLDOWNS_TRACE=trace.txt FALLDOWNS_INPUT=<(printf '2 quit\\n') "
                              "exec " FALLDOWNS_BINARY;
  EXPECT_EQ(std::system(("bash -c \"" + command + "\"").c_str()), 0);
  EXPECT_EQ(ReadFile(dir_ / "high.dat"), "0\r\n");
  std::istringstream trace(ReadFile(dir_ / "trace.txt"));
  std::string line, last;
  while (std::getline(trace, line)) last = line;
  ASSERT_FALSE(last.empty());
  EXPECT_LT(std::stod(last), 10) << "the script's quit was not read: " << last;
}

// The process in `dir` running the game, found by its folder and program.
pid_t GameIn(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code error;
    if (fs::read_symlink(entry.path() / "cwd", error) == dir &&
        fs::read_symlink(entry.path() / "exe", error) == fs::canonical(FALLDOWNS_BINARY))
      return pid_t(std::stoi(entry.path().filename()));
  }
  return 0;
}

TEST_F(Program, ClosingTheTerminalOfAnInteractiveShellSavesTheScore) {
  // A player starts the game from bash in a terminal window, then closes
  // the window: bash passes its SIGHUP on to the game, and the kernel sends
  // the game another as the session ends. The game saves and ends.
  Picture(64000);
  // Orphaned when bash ends, the game comes to this test to be waited for.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int terminal;
  const pid_t shell = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(shell, 0) << std::strerror(errno);
  if (shell == 0) {
    execlp("bash", "bash", "--norc", "--noprofile", "-i", nullptr);
    _exit(127);
  }
  const std::string command = "cd '" + dir_.string() +
                              "' && FALLDOWNS_HOST=headless FALLDOWNS_TRACE=trace.txt "
                              "FALLDOWNS_IDLE_LIMIT=1000000 " FALLDOWNS_BINARY "\n";
  ASSERT_EQ(write(terminal, command.data(), command.size()), ssize_t(command.size()));
  // The terminal's output is read as a terminal window does, so that bash
  // never waits on it.
  fcntl(terminal, F_SETFL, O_NONBLOCK);
  const auto drain = [terminal] {
    char buffer[4096];
    while (read(terminal, buffer, sizeof buffer) > 0) {
    }
  };
  pid_t game = 0;
  for (int i = 0; i < 500 && !(game && falldowns_run::Catches(game, SIGHUP)); ++i) {
    drain();
    usleep(10000);
    if (!game) game = GameIn(dir_);
  }
  ASSERT_NE(game, 0) << "the game did not start";
  close(terminal);  // the window closes
  int status = 0;
  waitpid(shell, &status, 0);
  ASSERT_EQ(waitpid(game, &status, 0), game);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_FALSE(WIFSIGNALED(status)) << "a signal killed the game: " << strsignal(WTERMSIG(status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile(dir_ / "high.dat"), "0\r\n") << "the best score was not saved";
}

TEST_F(Program, BadHostSettingsStopTheProgramBeforeItStarts) {
  struct Case {
    const char* what;
    std::map<std::string, std::optional<std::string>> env;
    const char* script;
    const char* err;  // a pattern
  };
  const Case cases[] = {
      {"unknown host",
       {{"FALLDOWNS_HOST", "bogus"}},
       "1 quit\n",
       "falldowns: FALLDOWNS_HOST must be sdl or headless, not 'bogus'\n"},
      {"bad key",
       {},
       "1 press E\n\n3 press Foo\n",
       "falldowns: script\\.txt:3: unknown key 'Foo'\n"},
      {"no script file",
       {{"FALLDOWNS_INPUT", "none.txt"}},
       "",
       "falldowns: cannot read none\\.txt: No such file or directory\n"},
      // A script is a file, or a pipe that someone writes, of a sane size.
      {"a script from an endless device",
       {{"FALLDOWNS_INPUT", "/dev/zero"}},
       "",
       "falldowns: cannot read /dev/zero: not a file or a pipe, so no script\n"},
      {"a script that is a folder",
       {{"FALLDOWNS_INPUT", "."}},
       "",
       "falldowns: cannot read \\.: not a file or a pipe, so no script\n"},
      {"a script from a FIFO nobody writes",
       {{"FALLDOWNS_INPUT", "unwritten"}},
       "",
       "falldowns: cannot read unwritten: nothing came through the pipe in 5 s\n"},
      {"a script of 17 MB",
       {{"FALLDOWNS_INPUT", "huge.txt"}},
       "",
       "falldowns: cannot read huge\\.txt: a script is at most 16 MB\n"},
      {"trace not writable",
       {{"FALLDOWNS_TRACE", "no/such/dir/trace.txt"}},
       "1 quit\n",
       "falldowns: cannot write no/such/dir/trace\\.txt: .*\n"},
      {"bad seed", {{"FALLDOWNS_SEED", "12x"}}, "1 quit\n", "falldowns: FALLDOWNS_SEED .*\n"},
      {"seed too large",
       {{"FALLDOWNS_SEED", "4294967296"}},
       "1 quit\n",
       "falldowns: FALLDOWNS_SEED .*\n"},
      {"bad idle limit",
       {{"FALLDOWNS_IDLE_LIMIT", "-5"}},
       "1 quit\n",
       "falldowns: FALLDOWNS_IDLE_LIMIT .*\n"},
      {"bad LCD look",
       {{"FALLDOWNS_LCD", "ghosts"}},
       "1 quit\n",
       "falldowns: FALLDOWNS_LCD must be plain or ghost, not 'ghosts'\n"},
      // Told before any window opens.
      {"bad volume",
       {{"FALLDOWNS_HOST", "sdl"}, {"FALLDOWNS_VOLUME", "101"}},
       "1 quit\n",
       "falldowns: FALLDOWNS_VOLUME must be a whole number from 0 to 100, not '101'\n"},
      // The window's settings are read before it opens, display or none.
      {"window: bad key mapping",
       {{"FALLDOWNS_HOST", "sdl"}, {"FALLDOWNS_KEYS", "azerty"}},
       "",
       "falldowns: FALLDOWNS_KEYS must be letter or position, not 'azerty'\n"},
      {"window: bad scale mode",
       {{"FALLDOWNS_HOST", "sdl"}, {"FALLDOWNS_SCALE", "smooth"}},
       "",
       "falldowns: FALLDOWNS_SCALE must be sharp, nearest or fill, not 'smooth'\n"},
      {"window: bad LCD look",
       {{"FALLDOWNS_HOST", "sdl"}, {"FALLDOWNS_LCD", "on"}},
       "",
       "falldowns: FALLDOWNS_LCD must be plain or ghost, not 'on'\n"},
      {"window: bad background",
       {{"FALLDOWNS_HOST", "sdl"}, {"FALLDOWNS_BACKGROUND", "pause"}},
       "",
       "falldowns: FALLDOWNS_BACKGROUND must be stand or run, not 'pause'\n"},
  };
  Picture(64000);
  ASSERT_EQ(mkfifo((dir_ / "unwritten").c_str(), 0600), 0);
  WriteFile(dir_ / "huge.txt", std::string(17 << 20, '#'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "trace.txt");
    const Result result = Run({}, c.script, c.env);
    EXPECT_EQ(result.code, 64);
    EXPECT_TRUE(std::regex_match(result.err, std::regex(c.err))) << "stderr: " << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.trace.empty());
    EXPECT_FALSE(fs::exists(dir_ / "high.dat")) << "the program ran";
  }
}

}  // namespace
