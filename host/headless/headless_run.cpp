#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/exit_codes.h"
#include "host/headless/headless.h"
#include "host/quit_signals.h"
#include "host/replay.h"
#include "host/replay_run.h"
#include "host/run.h"
#include "host/settings.h"

namespace {

// A script is text a person or a test wrote: this much is far more than
// any needs, and stops a device such as /dev/zero from filling memory.
constexpr size_t kScriptLimit = 16 << 20;
// A pipe that gives nothing for this long has no one writing it.
constexpr int kPipeWaitMs = 5000;

// The script from a file, or from a pipe (a FIFO, or a shell's <(...)).
bool ReadScript(const char* path, std::string* text, std::string* error) {
  const std::string name = path;
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  struct stat status;
  const bool piped = fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
  if (!piped && !S_ISREG(status.st_mode)) {
    close(fd);
    *error = "cannot read " + name + ": not a file or a pipe, so no script";
    return false;
  }
  char buffer[65536];
  for (;;) {
    pollfd wait = {fd, POLLIN, 0};
    const int ready = piped ? poll(&wait, 1, kPipeWaitMs) : 1;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      *error = "cannot read " + name + ": nothing came through the pipe in " +
               std::to_string(kPipeWaitMs / 1000) + " s";
      break;
    }
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      *error = "cannot read " + name + ": " + std::strerror(errno);
      break;
    }
    if (n == 0) {
      close(fd);
      return true;
    }
    text->append(buffer, size_t(n));
    if (text->size() > kScriptLimit) {
      *error = "cannot read " + name + ": a script is at most " +
               std::to_string(kScriptLimit >> 20) + " MB";
      break;
    }
  }
  close(fd);
  return false;
}

// The headless host's settings from the environment; false with a message.
bool HeadlessFromEnvironment(HeadlessOptions* options, std::string* error) {
  SettingValue input, trace, seed, limit, look;
  if (!SettingFromEnvironment(kInputSetting, &input, error) ||
      !SettingFromEnvironment(kTraceSetting, &trace, error) ||
      !SettingFromEnvironment(kSeedSetting, &seed, error) ||
      !SettingFromEnvironment(kIdleLimitSetting, &limit, error) ||
      !SettingFromEnvironment(kLcdSetting, &look, error))
    return false;
  if (input.given) {
    if (!ReadScript(input.text.c_str(), &options->script, error)) return false;
    options->script_name = input.text;
  }
  options->trace_path = trace.text;
  if (seed.given) options->seed = uint32_t(seed.number);
  options->idle_limit = limit.number;
  options->lcd = LcdLook(int(look.number));
  return true;
}

// FALLDOWNS_REPLAY: plays the replay at full speed, with the trace and the
// shots the environment asks for, and says what it came to. A bad file, or
// one that does not play to what it says, is a data error.
int VerifyReplay(const std::string& path, HeadlessOptions options) {
  Replay replay;
  std::string error;
  if (!ReadReplayFile(path, &replay, &error)) {
    std::fprintf(stderr, "falldowns: %s\n", error.c_str());
    return kExitDataError;
  }
  // The replay ends the run itself; the limit only keeps a forged one from
  // running on for ever.
  options.idle_limit = double(replay.end) / kMachineHz + 60;
  HeadlessHost host;
  ReplayOutcome outcome;
  if (!host.Configure(options, &error) || !RunReplay(host, replay, &outcome, &error)) {
    std::fprintf(stderr, "falldowns: %s\n", error.c_str());
    return kExitUsage;
  }
  if (!host.FinishTrace(&error)) std::fprintf(stderr, "falldowns: %s\n", error.c_str());
  std::printf("score %d after %.2f machine seconds\n", int(outcome.score),
              double(outcome.end) / kMachineHz);
  const std::string mismatch = ReplayMismatch(replay, outcome);
  if (!mismatch.empty()) {
    std::fprintf(stderr, "falldowns: %s: %s\n", path.c_str(), mismatch.c_str());
    return kExitDataError;
  }
  return outcome.code;
}

}  // namespace

int RunHeadless(const HeadlessOptions& options, std::string* error) {
  std::string reason;
  auto report = [&] {
    if (error) {
      *error = reason;
    } else {
      std::fprintf(stderr, "falldowns: %s\n", reason.c_str());
    }
  };
  HeadlessHost host;
  if (!host.Configure(options, &reason)) {
    report();
    return kExitUsage;
  }
  const int code = RunProgram(host, options.args);
  QuitSignalsAfterSave();
  if (!host.FinishTrace(&reason)) {
    // The game ended as it did, but what a test reads of it is lost.
    reason += " (exit code " + std::to_string(kExitIoError) + ")";
    report();
    return code == 0 ? kExitIoError : code;
  }
  return code;
}

int RunHeadlessFromEnvironment(const std::vector<std::string>& args) {
  HeadlessOptions options;
  std::string error;
  if (!HeadlessFromEnvironment(&options, &error)) {
    std::fprintf(stderr, "falldowns: %s\n", error.c_str());
    return kExitUsage;
  }
  SettingValue replay;
  if (!SettingFromEnvironment(kReplaySetting, &replay, &error)) {
    std::fprintf(stderr, "falldowns: %s\n", error.c_str());
    return kExitUsage;
  }
  if (replay.given) return VerifyReplay(replay.text, options);
  options.args = args;
  return RunHeadless(options);
}
