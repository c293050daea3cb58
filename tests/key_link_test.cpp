// The keyboard's link as the window and the page feed it.
#include "host/key_link.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Placed = std::vector<std::pair<uint64_t, int>>;

// A press and its release handed over together still reach the game as a
// press it sees: two frames apart. Other spacing is the keyboard's own.
TEST(KeyLink, EveryPressLastsLongEnoughForTheGameToSee) {
  constexpr uint64_t kMs = kMachineHz / 1000;
  constexpr uint64_t kShortest = KeyLink::kShortestPress;
  EXPECT_GT(kShortest, 2 * kMachineHz * 10 / 701);  // more than two frames of 70.1 a second
  struct Event {
    std::vector<uint8_t> bytes;
    uint64_t time;
  };
  struct Case {
    const char* what;
    std::vector<Event> events;
    Placed placed;
  };
  const Case cases[] = {
      {"press and release at once",
       {{{0x12}, 100}, {{0x92}, 100}},
       {{100, 0x12}, {100 + kShortest, 0x92}}},
      {"a press of its own length",
       {{{0x12}, 0}, {{0x92}, 90 * kMs}},
       {{0, 0x12}, {90 * kMs, 0x92}}},
      {"an extended key's break waits for its code",
       {{{0xE0, 0x4B}, 0}, {{0xE0, 0xCB}, 0}},
       {{0, 0xE0}, {kMs, 0x4B}, {kShortest, 0xE0}, {kMs + kShortest, 0xCB}}},
      {"repeats do not make the press newer",
       {{{0x12}, 0}, {{0x12}, 600 * kMs}, {{0x92}, 600 * kMs}},
       {{0, 0x12}, {600 * kMs, 0x12}, {601 * kMs, 0x92}}},
      {"a late key never overtakes a held-up release",
       {{{0x12}, 0}, {{0x92}, 0}, {{0x23}, 5 * kMs}},
       {{0, 0x12}, {kShortest, 0x92}, {kShortest + kMs, 0x23}}},
      {"another key's press is no reason to wait",
       {{{0x12}, 0}, {{0x23}, 0}, {{0x92}, 40 * kMs}},
       {{0, 0x12}, {kMs, 0x23}, {40 * kMs, 0x92}}},
      {"the Pause key's own release is part of its press",
       {{{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 0}},
       {{0, 0xE1},
        {kMs, 0x1D},
        {2 * kMs, 0x45},
        {3 * kMs, 0xE1},
        {4 * kMs, 0x9D},
        {5 * kMs, 0xC5}}},
  };
  for (const Case& c : cases) {
    KeyLink link;
    Placed placed;
    for (const Event& e : c.events)
      link.Place(e.bytes.data(), int(e.bytes.size()), e.time, [&](uint64_t at, uint8_t byte) {
        placed.push_back({at, byte});
      });
    EXPECT_EQ(placed, c.placed) << c.what;
  }
}

}  // namespace
