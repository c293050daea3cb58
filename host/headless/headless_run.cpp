#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/exit_codes.h"
#include "host/headless/headless.h"
#include "host/headless/script_file.h"
#include "host/quit_signals.h"
#include "host/replay.h"
#include "host/replay_run.h"
#include "host/run.h"
#include "host/settings.h"

namespace {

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
