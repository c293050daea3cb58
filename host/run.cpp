#include "host/run.h"

#include <cstdio>
#include <new>

#include "game/highscore.h"
#include "game/main.h"
#include "host/exit_codes.h"
#include "pc/cpu.h"
#include "pc/dos.h"

int RunProgram(Host& host, const std::vector<std::string>& args) {
  PcReset(&host);
  // DOS hands the program its command line as one tail of words.
  std::string tail;
  for (const std::string& word : args) {
    if (!tail.empty()) tail += ' ';
    tail += word;
  }
  DosReset(tail);
  try {
    const int code = GameMain();
    if (code == 0 && DosReplaceUnsynced) {
      std::fprintf(stderr,
                   "falldowns: high.dat holds the best score, but its folder could not be synced "
                   "to the disk, so a crash may yet bring back the old one (exit code %d)\n",
                   kExitIoError);
      return kExitIoError;
    }
    return code;
  } catch (const ProgramExit& exit) {
    return exit.code;
  } catch (const QuitSignal&) {
    // The game ends itself on a quit; this only keeps a stray one from
    // taking the host down with it.
    return 0;
  } catch (const std::bad_alloc&) {
    // This computer ran out of memory under the machine: the program ends
    // as on a heap that is full, with the machine restored.
    try {
      FatalError(203);
    } catch (const ProgramExit& exit) {
      return exit.code;
    }
  }
}

namespace {

constexpr char kHighScoreFile[] = "high.dat";
// More than the game reads of it, its first 255 characters.
constexpr size_t kLongestKept = 256;

}  // namespace

std::optional<std::string> SaveOverKept(const std::optional<std::string>& kept) {
  if (kept) {
    FILE* file = std::fopen(kHighScoreFile, "wb");
    if (!file) return std::nullopt;
    const bool written = std::fwrite(kept->data(), 1, kept->size(), file) == kept->size();
    if (std::fclose(file) != 0 || !written) return std::nullopt;
  }
  try {
    SaveHighScore();
  } catch (const ProgramExit&) {
    return std::nullopt;
  }
  FILE* file = std::fopen(kHighScoreFile, "rb");
  if (!file) return std::nullopt;
  char buffer[kLongestKept];
  const size_t count = std::fread(buffer, 1, sizeof buffer, file);
  std::fclose(file);
  return std::string(buffer, count);
}
