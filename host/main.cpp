// falldowns: the game on this computer. The host is chosen by the
// environment, so that the command line stays the game's own:
// FALLDOWNS_HOST=sdl (the default) opens a window, scaled as FALLDOWNS_SCALE
// says; FALLDOWNS_HOST=headless runs the test harness with FALLDOWNS_INPUT,
// FALLDOWNS_TRACE, FALLDOWNS_SEED and FALLDOWNS_IDLE_LIMIT. Both show the
// LCD as FALLDOWNS_LCD says.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/headless/headless.h"
#include "host/quit_signals.h"
#include "host/run.h"
#ifdef FALLDOWNS_WITH_SDL
#include "host/sdl/sdl_display_loss.h"
#include "host/sdl/sdl_host.h"
#include "host/speaker_wave.h"
#endif

namespace {

// Exit codes of the harness itself, as BSD's sysexits name them.
constexpr int kExitUsage = 64;
constexpr int kExitUnavailable = 69;
[[maybe_unused]] constexpr int kExitDisplayLost = 74;  // an input/output error (the window)
// As the game's own "no memory" end.
constexpr int kExitNoMemory = 203;
// Room for an exception and the host's first allocations.
constexpr size_t kHeapProbe = 4096;

bool ReadWholeFile(const char* path, std::string* text, std::string* error) {
  FILE* file = std::fopen(path, "rb");
  if (file) {
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, count);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (!failed) return true;
  }
  *error = std::string("cannot read ") + path + ": " + std::strerror(errno);
  return false;
}

bool AllDigits(const std::string& text, bool allow_point) {
  size_t digits = 0, points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (allow_point && c == '.') {
      ++points;
    } else {
      return false;
    }
  }
  return digits > 0 && points <= 1;
}

// The headless host's settings from the environment; false with a message.
bool HeadlessFromEnvironment(HeadlessOptions* options, std::string* error) {
  if (const char* input = std::getenv("FALLDOWNS_INPUT")) {
    if (!ReadWholeFile(input, &options->script, error)) return false;
    options->script_name = input;
  }
  if (const char* trace = std::getenv("FALLDOWNS_TRACE")) options->trace_path = trace;
  if (const char* seed = std::getenv("FALLDOWNS_SEED")) {
    const std::string text = seed;
    errno = 0;
    const unsigned long long value = std::strtoull(seed, nullptr, 10);
    if (!AllDigits(text, false) || errno == ERANGE || value > UINT32_MAX) {
      *error = "FALLDOWNS_SEED must be a whole number from 0 to 4294967295, not '" + text + "'";
      return false;
    }
    options->seed = uint32_t(value);
  }
  if (const char* limit = std::getenv("FALLDOWNS_IDLE_LIMIT")) {
    const std::string text = limit;
    if (!AllDigits(text, true)) {
      *error = "FALLDOWNS_IDLE_LIMIT must be a number of seconds, not '" + text + "'";
      return false;
    }
    options->idle_limit = std::strtod(limit, nullptr);
  }
  return ParseLcdLook(std::getenv("FALLDOWNS_LCD"), &options->lcd, error);
}

// The game reports a failure in its own one line on standard output; a
// player at a terminal also gets the reason in words.
const char* ExitReason(int code) {
  switch (code) {
    case 1:
      return "fall.pic cannot be opened; it must be in the directory the game starts in";
    case 4:
      return "too many open files";
    case 5:
      return "access denied: high.dat is write-protected, or a directory is in its place";
    case 29:
      return "write fault on the disk";
    case 30:
      return "read fault on the disk";
    case 100:
      return "fall.pic is shorter than 64000 bytes";
    case 101:
      return "high.dat could not be written completely (is the disk full?); the old one is kept";
    case 203:
      return "not enough memory for the picture";
  }
  return "a file operation failed";
}

// Too little memory to set up a host: the game never started, so there is
// no machine to restore, only the reason to give.
int NoMemoryToStart() {
  std::fputs("falldowns: not enough memory to start\n", stderr);
  return kExitNoMemory;
}

// The terminal's three files, whatever the game was started with. A closed
// one is opened on /dev/null, so that the first file the game opens does not
// take its number and get the game's line written into it. A reader that
// has gone away is no reason to end: the line is lost, the exit code still
// tells.
void KeepStandardFiles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) try {
  KeepStandardFiles();
  // With no heap at all even the report of a failed allocation would fail.
  void* probe = std::malloc(kHeapProbe);
  if (!probe) return NoMemoryToStart();
  std::free(probe);

  // From the very start, so that a signal never cuts the game short.
  CatchQuitSignals();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const char* choice = std::getenv("FALLDOWNS_HOST");
  std::unique_ptr<Host> host;
  std::string error;

  if (!choice || std::strcmp(choice, "sdl") == 0) {
#ifdef FALLDOWNS_WITH_SDL
    ScaleMode scale;
    if (!ParseScaleMode(std::getenv("FALLDOWNS_SCALE"), &scale, &error)) {
      std::fprintf(stderr, "falldowns: %s\n", error.c_str());
      return kExitUsage;
    }
    int volume;
    if (!ParseVolume(std::getenv("FALLDOWNS_VOLUME"), &volume, &error)) {
      std::fprintf(stderr, "falldowns: %s\n", error.c_str());
      return kExitUsage;
    }
    bool bad_setting = false;
    host = OpenSdlHost(scale, &error, &bad_setting);
    if (bad_setting) {
      std::fprintf(stderr, "falldowns: %s\n", error.c_str());
      return kExitUsage;
    }
#else
    error = "built without SDL";
#endif
    if (!host) {
      std::fprintf(stderr, "falldowns: cannot open a window: %s\n", error.c_str());
      return kExitUnavailable;
    }
    const int code = RunProgram(*host, args);
#ifdef FALLDOWNS_WITH_SDL
    if (DisplayLost()) {
      // The game has ended through its shutdown; a failed save keeps its
      // own code, which says more.
      if (code == 0) {
        std::fprintf(stderr,
                     "falldowns: the display was lost; the game ended and saved the best score "
                     "(exit code %d)\n",
                     kExitDisplayLost);
        return kExitDisplayLost;
      }
      std::fprintf(stderr, "falldowns: the display was lost\n");
    }
#endif
    if (code != 0) std::fprintf(stderr, "falldowns: %s (exit code %d)\n", ExitReason(code), code);
    return code;
  }

  if (std::strcmp(choice, "headless") != 0) {
    std::fprintf(stderr, "falldowns: FALLDOWNS_HOST must be sdl or headless\n");
    return kExitUsage;
  }
  HeadlessOptions options;
  auto headless = std::make_unique<HeadlessHost>();
  if (!HeadlessFromEnvironment(&options, &error) || !headless->Configure(options, &error)) {
    std::fprintf(stderr, "falldowns: %s\n", error.c_str());
    return kExitUsage;
  }
  const int code = RunProgram(*headless, args);
  if (!headless->FinishTrace(&error)) std::fprintf(stderr, "falldowns: %s\n", error.c_str());
  return code;
} catch (const std::bad_alloc&) {
  return NoMemoryToStart();
}
