// The headless host's script reader over any text, then the host itself
// playing the first minute of what it read. A script is either refused
// with the file and line at fault, or read into events in time order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host/headless/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptEvent> events;
  std::string error;
  if (!ParseScript(text, "keys.txt", &events, &error)) {
    FUZZ_CHECK(error.rfind("keys.txt:", 0) == 0);
    FUZZ_CHECK(error.find(": ", 9) != std::string::npos);
    return 0;
  }
  FUZZ_CHECK(
      std::is_sorted(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; }));
  for (const ScriptEvent& event : events) {
    FUZZ_CHECK(event.key.make < 0x80);
    FUZZ_CHECK(event.action != ScriptEvent::kShot || !event.path.empty());
  }

  // Shots are left out: the fuzzer must not write files wherever a line says.
  std::string played;
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    if (line.find("shot") == std::string::npos) played += line + "\n";
    at = end + 1;
  }
  HeadlessHost host;
  HeadlessOptions options;
  options.script = played;
  FUZZ_CHECK(host.Configure(options, &error));
  const uint64_t end = MachineTimeOf(60);
  uint64_t last = 0;
  while (host.Now() < end) {
    const uint64_t now = host.WaitUntil(end);
    FUZZ_CHECK(now >= last && now <= end);
    last = now;
    uint8_t byte;
    while (host.TakeKeyByte(now, byte)) {
    }
  }
  return 0;
}
