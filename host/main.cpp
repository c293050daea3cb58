// falldowns: the game on this computer. The host is chosen by the
// environment, so that the command line stays the game's own:
// FALLDOWNS_HOST=sdl (the default) opens a window, FALLDOWNS_HOST=headless
// runs the test harness. Each host reads its own settings (settings.h).
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "host/exit_codes.h"
#include "host/headless/headless.h"
#include "host/quit_signals.h"
#include "host/settings.h"
#include "host/system.h"
#ifdef FALLDOWNS_WITH_SDL
#include "host/sdl/sdl_host.h"
#endif

namespace {

// Room for an exception and the host's first allocations.
constexpr size_t kHeapProbe = 4096;

// Too little memory to set up a host: the game never started, so there is
// no machine to restore, only the reason to give.
int NoMemoryToStart() {
  std::fputs("falldowns: not enough memory to start\n", stderr);
  return kExitNoMemory;
}

// The program, between the system's start and end.
int Play(int argc, char** argv) try {
  // With no heap at all even the report of a failed allocation would fail.
  void* probe = std::malloc(kHeapProbe);
  if (!probe) return NoMemoryToStart();
  std::free(probe);

  // From the very start, so that a signal never cuts the game short.
  CatchQuitSignals();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  SettingValue host;
  std::string error;
  if (!SettingFromEnvironment(kHostSetting, &host, &error)) {
    std::fprintf(stderr, "falldowns: %s\n", error.c_str());
    return kExitUsage;
  }
  if (host.number == 1) return RunHeadlessFromEnvironment(args);
#ifdef FALLDOWNS_WITH_SDL
  return RunSdlHost(args);
#else
  std::fprintf(stderr, "falldowns: cannot open a window: built without SDL\n");
  return kExitUnavailable;
#endif
} catch (const std::bad_alloc&) {
  return NoMemoryToStart();
}

}  // namespace

int main(int argc, char** argv) {
  StartOnSystem();
  return EndOnSystem(Play(argc, argv));
}
