#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/exit_codes.h"
#include "host/headless/headless.h"
#include "host/quit_signals.h"
#include "host/run.h"
#include "host/settings.h"

namespace {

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
    if (!ReadWholeFile(input.text.c_str(), &options->script, error)) return false;
    options->script_name = input.text;
  }
  options->trace_path = trace.text;
  if (seed.given) options->seed = uint32_t(seed.number);
  options->idle_limit = limit.number;
  options->lcd = LcdLook(int(look.number));
  return true;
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
  if (!host.FinishTrace(&reason)) report();
  return code;
}

int RunHeadlessFromEnvironment(const std::vector<std::string>& args) {
  HeadlessOptions options;
  std::string error;
  if (!HeadlessFromEnvironment(&options, &error)) {
    std::fprintf(stderr, "falldowns: %s\n", error.c_str());
    return kExitUsage;
  }
  options.args = args;
  return RunHeadless(options);
}
