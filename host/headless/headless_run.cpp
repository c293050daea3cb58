#include <cstdio>

#include "host/headless/headless.h"
#include "host/run.h"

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
    return 64;
  }
  const int code = RunProgram(host, options.args);
  if (!host.FinishTrace(&reason)) report();
  return code;
}
