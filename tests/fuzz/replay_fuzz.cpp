// The replay readers, of the file and of the link, over any text, then the
// game played from what the file's reader read for its first two machine
// seconds. A replay is either refused with the file and line at fault, or
// read whole: its key bytes are keys, in time order, and written out again,
// as a file or packed for a link, it reads back the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "host/headless/headless.h"
#include "host/replay.h"
#include "host/replay_link.h"
#include "host/replay_run.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::filesystem::copy_file(FALLDOWNS_PICTURE, EnterScratchDirectory() + "/fall.pic");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Replay replay;
  std::string error;
  if (ParseReplayLink(text, &replay, &error)) {
    Replay again;
    FUZZ_CHECK(ParseReplayLink(ReplayLinkText(replay), &again, &error));
    FUZZ_CHECK(again == replay);
  }
  if (!ParseReplay(text, "x.replay", &replay, &error)) {
    FUZZ_CHECK(error.rfind("x.replay:", 0) == 0);
    FUZZ_CHECK(error.size() > 9 && error[9] >= '1' && error[9] <= '9');
    return 0;
  }
  FUZZ_CHECK(
      std::is_sorted(replay.keys.begin(), replay.keys.end(),
                     [](const ReplayKey& a, const ReplayKey& b) { return a.time < b.time; }));
  for (const ReplayKey& key : replay.keys) FUZZ_CHECK(IsKeyByte(key.byte));
  FUZZ_CHECK(replay.keys.empty() || replay.keys.back().time <= replay.end);
  Replay again;
  FUZZ_CHECK(ParseReplay(ReplayText(replay), "x.replay", &again, &error));
  FUZZ_CHECK(again == replay);
  FUZZ_CHECK(ParseReplayLink(ReplayLinkText(replay), &again, &error));
  FUZZ_CHECK(again == replay);

  // Whatever the keys, the game takes them and ends when the replay closes it.
  replay.quit = std::min(replay.quit, MachineTimeOf(2));
  HeadlessHost host;
  HeadlessOptions options;
  options.idle_limit = 10;
  FUZZ_CHECK(host.Configure(options, &error));
  ReplayOutcome outcome;
  FUZZ_CHECK(RunReplay(host, replay, &outcome, &error));
  FUZZ_CHECK(outcome.end <= MachineTimeOf(12));
  return 0;
}
