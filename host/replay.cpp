/*
 * Writes a run as lines of text and reads such text back, checking it strictly. The parser walks
 * the text line by line through a stage that says which item may come next, and remembers the
 * latest time so that times cannot run backwards. The file reader only collects the bytes, up to
 * the size limit, and hands them to that parser. Whatever the writer emits must keep the order of
 * the parser's stages.
 */
#include "host/replay.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "host/wall_clock.h"

namespace {

// Ends in a space, so the version follows directly. sizeof counts the closing zero too, hence the
// `- 1` where it is used: 17 characters.
constexpr char kMagic[] = "falldowns replay ";

// A whole decimal number from `low` to `high`, nothing around it.
template <typename Number>
bool ParseNumber(std::string_view word, int64_t low, uint64_t high, Number* value) {
  const bool negative = !word.empty() && word[0] == '-';
  std::string_view digits = negative ? word.substr(1) : word;
  // Nineteen digits always fit in 64 unsigned bits, so the conversion below cannot overflow.
  // Longer words are refused, even if the extra digits are leading zeros.
  if (digits.empty() || digits.size() > 19) return false;
  uint64_t magnitude = 0;
  const auto [end, failure] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (failure != std::errc() || end != digits.data() + digits.size()) return false;
  // The sign was taken off, so each side is checked as a magnitude: with `low` at -32768, "-32768"
  // passes and "-32769" does not.
  if (negative ? magnitude > uint64_t(-low) : magnitude > high) return false;
  *value = negative ? Number(-int64_t(magnitude)) : Number(magnitude);
  return true;
}

bool ParseByte(std::string_view word, uint8_t* byte) {
  if (word.size() != 2) return false;
  unsigned value = 0;
  const auto [end, failure] = std::from_chars(word.data(), word.data() + 2, value, 16);
  // Both characters must be consumed: "1G" converts its first digit but stops early, and is
  // refused.
  if (failure != std::errc() || end != word.data() + 2) return false;
  *byte = uint8_t(value);
  return true;
}

// The line's words, split at single spaces; a line ends at LF or CR LF.
std::vector<std::string_view> Words(std::string_view line) {
  // The words are views into the line and live only as long as its text. Two spaces in a row give
  // an empty word between them, which makes the callers' two-word checks fail.
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const size_t space = line.find(' ');
    words.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return words;
}

}  // namespace

bool IsKeyByte(uint8_t byte) {
  if (byte == 0xE0 || byte == 0xE1) return true;
  // Bit 7 marks a release, so 0x1E and 0x9E both reduce to 0x1E and pass; 0x00, 0x7F, 0x80 and
  // 0xFF fail.
  const uint8_t code = byte & 0x7F;
  return code >= 0x01 && code <= 0x7E;
}

std::string ReplayText(const Replay& replay) {
  std::string text;
  text.reserve(96 + replay.keys.size() * 14);
  // The four header lines are the longest use: at most 60 characters with a one-digit version, a
  // ten-digit seed and two values like -32768. A further header item would need a larger buffer,
  // as snprintf cuts off what does not fit.
  char line[64];
  std::snprintf(line, sizeof line, "falldowns replay %d\nseed %u\nturbo %d\nbest %d\n",
                kReplayVersion, unsigned(replay.seed), int(replay.turbo), int(replay.best));
  text += line;
  for (const ReplayKey& key : replay.keys) {
    std::snprintf(line, sizeof line, "%llu %02X\n", static_cast<unsigned long long>(key.time),
                  unsigned(key.byte));
    text += line;
  }
  // Written after the keys, since the parser accepts nothing but the score once it has read a
  // quit.
  if (replay.quit != kNever) {
    std::snprintf(line, sizeof line, "quit %llu\n", static_cast<unsigned long long>(replay.quit));
    text += line;
  }
  std::snprintf(line, sizeof line, "score %d\nend %llu\n", int(replay.score),
                static_cast<unsigned long long>(replay.end));
  text += line;
  return text;
}

// Clears *replay first and fills it as lines are accepted, so after a false return it may hold
// part of a run and must not be used.
bool ParseReplay(std::string_view text, const std::string& name, Replay* replay,
                 std::string* error) {
  *replay = Replay{};
  int number = 0;
  // Returns false so that a caller can report and leave in one statement. It reads `number` by
  // reference, and so names the line being parsed at that moment.
  auto fail = [&](const std::string& what) {
    *error = name + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  if (text.size() > kReplayMaxBytes) {
    *error = name + ": " + std::to_string(text.size()) + " bytes, more than a replay can be (" +
             std::to_string(kReplayMaxBytes >> 20) + " MiB)";
    return false;
  }

  // What comes next: the header's items in order, then keys, quit, score
  // and end.
  enum Stage { kMagicLine, kSeed, kTurbo, kBest, kKeys, kScore, kEnd, kDone };
  Stage stage = kMagicLine;
  uint64_t last_time = 0;
  // The last time as the file spelled it, for messages; a view into `text`, like the words.
  std::string_view last_time_word = "0";
  while (!text.empty()) {
    ++number;
    const size_t newline = text.find('\n');
    // A last line without LF is refused, since "end 352" could be the start of a longer number.
    if (newline == std::string_view::npos) return fail("truncated: the last line has no end");
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (stage == kDone) {
      if (line.empty()) continue;
      return fail("nothing may come after the end line");
    }
    const std::vector<std::string_view> words = Words(line);
    const std::string_view first = words.empty() ? std::string_view() : words[0];
    // Handles the items that are a name and one number. The number's type comes from `value`, so
    // the limits passed must fit that type: the conversion narrows without a check of its own.
    auto one_number = [&](const char* item, int64_t low, uint64_t high, auto* value) {
      if (first != item)
        return fail(std::string("'") + item + "' expected, not '" +
                    std::string(line.substr(0, 40)) + "'");
      if (words.size() != 2 || !ParseNumber(words[1], low, high, value))
        return fail(std::string(item) + " must be one number from " + std::to_string(low) + " to " +
                    std::to_string(high));
      return true;
    };

    switch (stage) {
      case kMagicLine: {
        if (line.substr(0, sizeof kMagic - 1) != kMagic) return fail("not a falldowns replay");
        int version = 0;
        if (!ParseNumber(line.substr(sizeof kMagic - 1), 1, 999999, &version))
          return fail("not a falldowns replay");
        if (version != kReplayVersion)
          return fail("a replay of version " + std::to_string(version) +
                      "; this game reads version " + std::to_string(kReplayVersion));
        stage = kSeed;
        break;
      }
      case kSeed:
        if (!one_number("seed", 0, kHundredthsPerDay - 1, &replay->seed)) return false;
        stage = kTurbo;
        break;
      case kTurbo:
        if (!one_number("turbo", 0, 200, &replay->turbo)) return false;
        stage = kBest;
        break;
      case kBest:
        if (!one_number("best", INT16_MIN, INT16_MAX, &replay->best)) return false;
        stage = kKeys;
        break;
      case kKeys:
        // This stage repeats for each key line until a quit or a score comes. A quit leads to
        // kScore, where a score must follow; a score met here goes straight on to kEnd.
        if (first == "quit") {
          uint64_t time;
          // kNever is kept out of the range because in `quit` it means that the player did not
          // quit.
          if (words.size() != 2 || !ParseNumber(words[1], 0, kNever - 1, &time))
            return fail("quit must be one machine time");
          if (time < last_time)
            return fail("time going backwards: quit at " + std::string(words[1]) +
                        " comes before " + std::string(last_time_word));
          // The quit counts as the latest time, so the end line is checked against it too.
          replay->quit = last_time = time;
          last_time_word = words[1];
          stage = kScore;
          break;
        }
        if (first == "score") {
          if (!one_number("score", 0, INT16_MAX, &replay->score)) return false;
          stage = kEnd;
          break;
        }
        {
          uint64_t time;
          uint8_t byte;
          if (words.size() != 2 || !ParseNumber(words[0], 0, kNever - 1, &time))
            return fail("a key line is a machine time and a byte, not '" +
                        std::string(line.substr(0, 40)) + "'");
          if (!ParseByte(words[1], &byte) || !IsKeyByte(byte))
            // Appended: GCC 12 warns falsely on "'" + a temporary string.
            return fail(std::string("'").append(words[1].substr(0, 8)).append("' is no key byte"));
          // Equal times pass, so several bytes may share one machine time, in file order.
          if (time < last_time)
            return fail("time going backwards: " + std::string(words[0]) + " comes before " +
                        std::string(last_time_word));
          // Grows in large steps: at 0, 256 and 768 keys it asks for room for 256, 768 and 1792.
          if (replay->keys.size() == replay->keys.capacity())
            replay->keys.reserve(replay->keys.size() * 2 + 256);
          replay->keys.push_back({time, byte});
          last_time = time;
          last_time_word = words[0];
          break;
        }
      case kScore:
        if (!one_number("score", 0, INT16_MAX, &replay->score)) return false;
        stage = kEnd;
        break;
      case kEnd: {
        if (!one_number("end", 0, kNever - 1, &replay->end)) return false;
        if (replay->end < last_time)
          return fail("time going backwards: the end " + std::string(words[1]) + " comes before " +
                      std::string(last_time_word));
        stage = kDone;
        break;
      }
      case kDone:
        break;
    }
  }
  if (stage != kDone) {
    static const char* const kMissing[] = {"its first line", "the seed",  "the turbo value",
                                           "the best score", "its score", "its score",
                                           "its end line"};
    ++number;  // where the missing line would be
    return fail(std::string("truncated: the replay stops before ") + kMissing[stage]);
  }
  return true;
}

bool ReadReplayFile(const std::string& path, Replay* replay, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buffer[65536];
  size_t count;
  // Stops once the limit is passed, so a huge file costs at most one buffer beyond kReplayMaxBytes
  // in text.
  while (text.size() <= kReplayMaxBytes && (count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    text.append(buffer, count);
  const bool failed = std::ferror(file) != 0;
  // Kept before fclose, which may change errno.
  const int fault = errno;
  std::fclose(file);
  if (failed) {
    *error = "cannot read " + path + ": " + std::strerror(fault);
    return false;
  }
  if (text.size() > kReplayMaxBytes) {
    *error = path + ": more than " + std::to_string(kReplayMaxBytes >> 20) +
             " MiB, too large for a replay";
    return false;
  }
  return ParseReplay(text, path, replay, error);
}
