/*
 * Turns a replay into the text of a link and back. ReplayLinkText works in two passes, numbers and
 * key bytes into a byte string, then that string into six-bit digits, and ParseReplayLink undoes
 * them in reverse. Nothing in the bytes marks where a field starts, so both functions must go
 * through the same fields in the same order. The reader fills a local replay, and ParseReplay has
 * the last word on what reaches the caller.
 */
#include "host/replay_link.h"

#include <cstdint>

namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Low seven bits go first, and a set top bit says that more follow: 300 becomes 0xAC 0x02.
void PutNumber(std::string* bytes, uint64_t value) {
  while (value >= 0x80) {
    bytes->push_back(char((value & 0x7F) | 0x80));
    value >>= 7;
  }
  bytes->push_back(char(value));
}

// Reads from the front of the view and moves it on, even when it then fails. Shifts run from 0 to
// 63, so a number takes ten bytes at most.
bool TakeNumber(std::string_view* bytes, uint64_t* value) {
  *value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (bytes->empty()) return false;
    const uint8_t byte = uint8_t(bytes->front());
    bytes->remove_prefix(1);
    *value |= uint64_t(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

// Small numbers of either sign stay short: 0, -1, 1, -2 become 0, 1, 2, 3. Adding 1 before
// negating keeps the lowest int64_t from overflowing.
uint64_t ZigZag(int64_t value) {
  return value < 0 ? (uint64_t(-(value + 1)) << 1) | 1 : uint64_t(value) << 1;
}
int64_t UnZigZag(uint64_t value) {
  return value & 1 ? -int64_t(value >> 1) - 1 : int64_t(value >> 1);
}

}  // namespace

std::string ReplayLinkText(const Replay& replay) {
  std::string bytes;
  PutNumber(&bytes, kReplayVersion);
  PutNumber(&bytes, replay.seed);
  PutNumber(&bytes, uint64_t(replay.turbo));
  PutNumber(&bytes, ZigZag(replay.best));
  PutNumber(&bytes, uint64_t(replay.score));
  PutNumber(&bytes, replay.keys.size());
  // The differences are unsigned, so the keys must be in time order, with the quit and the end no
  // earlier than the last key.
  uint64_t last = 0;
  for (const ReplayKey& key : replay.keys) {
    PutNumber(&bytes, key.time - last);
    bytes.push_back(char(key.byte));
    last = key.time;
  }
  // The quit and the end as the time since the last key: 0 for no quit.
  PutNumber(&bytes, replay.quit == kNever ? 0 : replay.quit - last + 1);
  PutNumber(&bytes, replay.end - last);

  std::string text;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : bytes) {
    bits = bits << 8 | uint8_t(c);
    count += 8;
    while (count >= 6) {
      count -= 6;
      text += kDigits[bits >> count & 63];
    }
  }
  // Two or four bits may be left over; zeros fill them up on the right, with no '=' after: the
  // byte 0x01 gives "AQ".
  if (count > 0) text += kDigits[bits << (6 - count) & 63];
  return text;
}

bool ParseReplayLink(std::string_view text, Replay* replay, std::string* error) {
  *replay = Replay{};
  if (text.size() > kReplayMaxBytes) {
    *error = "the link's replay is too large";
    return false;
  }
  std::string bytes;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    if (c >= '0' && c <= '9') value = c - '0' + 52;
    if (c == '-') value = 62;
    if (c == '_') value = 63;
    if (value < 0) {
      *error = "the link's replay holds '" + std::string(1, c) + "', which base64url has not";
      return false;
    }
    bits = bits << 6 | uint32_t(value);
    count += 6;
    // Fewer than eight bits left at the end make no byte: "AQ" holds twelve, gives 0x01 and drops
    // the last four.
    if (count >= 8) {
      count -= 8;
      bytes.push_back(char(bits >> count & 0xFF));
    }
  }
  std::string_view rest = bytes;
  uint64_t version, seed, turbo, best, score, keys, quit, end;
  auto cut = [&] {
    *error = "the link's replay is cut short";
    return false;
  };
  if (!TakeNumber(&rest, &version)) return cut();
  // Checked before the other fields are read, since their layout hangs on the version.
  if (version != kReplayVersion) {
    *error = "the link holds a replay of version " + std::to_string(version) +
             "; this game reads version " + std::to_string(kReplayVersion);
    return false;
  }
  if (!TakeNumber(&rest, &seed) || !TakeNumber(&rest, &turbo) || !TakeNumber(&rest, &best) ||
      !TakeNumber(&rest, &score) || !TakeNumber(&rest, &keys))
    return cut();
  // Dividing the size, not doubling the count, keeps a huge claimed count from overflowing.
  if (keys > rest.size() / 2) return cut();  // each key takes two bytes at least
  auto out_of_range = [&] {
    *error = "the link's replay has a number out of range";
    return false;
  };
  // Tested before the narrowing casts below. ZigZag takes the int16_t range to 0 through 0xFFFF,
  // with -32768 at the top.
  if (seed > UINT32_MAX || turbo > 200 || best > 0xFFFF || score > uint64_t(INT16_MAX))
    return out_of_range();
  Replay packed;
  packed.seed = uint32_t(seed);
  packed.turbo = int16_t(turbo);
  packed.best = int16_t(UnZigZag(best));
  packed.score = int16_t(score);
  uint64_t last = 0;
  for (uint64_t i = 0; i < keys; ++i) {
    uint64_t delta;
    if (!TakeNumber(&rest, &delta) || rest.empty()) return cut();
    // Compared by subtraction, so the sum is formed only once it is known to stay below kNever.
    if (delta >= kNever - last) return out_of_range();
    last += delta;
    packed.keys.push_back({last, uint8_t(rest.front())});
    rest.remove_prefix(1);
  }
  if (!TakeNumber(&rest, &quit) || !TakeNumber(&rest, &end)) return cut();
  if (!rest.empty()) {
    *error = "the link's replay has more after its end";
    return false;
  }
  if (quit >= kNever - last || end >= kNever - last) return out_of_range();
  // Undoes the writer's added 1: with the last key at 500, a 1 is a quit at 500 and a 21 one at
  // 520.
  packed.quit = quit == 0 ? kNever : last + quit - 1;
  packed.end = last + end;
  // The numbers go through the file's own reader, which holds them to its
  // rules: the same replay, whichever way it came.
  if (!ParseReplay(ReplayText(packed), "the link's replay", replay, error)) return false;
  return true;
}
