/*
 * Runs the program with its inputs recorded, or with a replay's inputs in the player's place, and
 * files recordings in the current folder. Each run wraps the caller's host in a recording or
 * replaying one and hands that to RunProgram. The scores come from the game's own globals
 * afterwards, so they must be read before another run starts. Playing back moves the whole process
 * into a temporary folder for as long as the run lasts, which changes what relative file names
 * mean meanwhile.
 */
#include "host/replay_run.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "game/highscore.h"
#include "game/main.h"
#include "host/replay_host.h"
#include "host/run.h"
#include "pc/whole_file.h"

namespace fs = std::filesystem;

// RunProgram turns the program's exits into a code, so the replay is filled in after a run that
// failed too. The recorder lives only for this call; RecordedRun copies what it holds.
int RunRecorded(Host& host, const std::vector<std::string>& args, Replay* replay) {
  RecordingHost recorder(host);
  const int code = RunProgram(recorder, args);
  *replay = RecordedRun(recorder, true);
  return code;
}

Replay RecordedRun(const RecordingHost& recorder, bool ended) {
  Replay replay = recorder.Recorded();
  replay.turbo = TurboValue;
  replay.best = StartHighScore;
  replay.score = RunHighScore;
  replay.end = recorder.MachineNow();
  // A quit the player made already stands; only a run cut off without one gets its end as the
  // quit.
  if (!ended && replay.quit == kNever) replay.quit = replay.end;
  return replay;
}

// Both comparisons are strict, so a tie keeps the older game: with a best of 120 and a kept score
// of 150, a run of 150 is refused and 151 accepted. `other` is looked at only after it has parsed.
bool BetterThanKept(const Replay& replay, const std::string* kept) {
  if (replay.score <= replay.best) return false;
  Replay other;
  std::string unused;
  return !kept || !ParseReplay(*kept, "best.replay", &other, &unused) || other.score < replay.score;
}

namespace {

// A folder for one replay, entered while it lives; the folder it was made
// from is entered again at the end.
class ReplayFolder {
 public:
  // Each member is set once its step is done, so after a failure halfway the destructor undoes
  // just what was made.
  bool Make(const Replay& replay, std::string* error) {
    // A new name in the system's temporary folder, made by this replay.
    std::error_code failure;
    const fs::path base = fs::temp_directory_path(failure);
    std::random_device random;
    for (int attempt = 0; !failure && attempt < 100 && dir_.empty(); ++attempt) {
      // A name already taken makes create_directory return false without an error, and the loop
      // draws another; a real error ends it.
      const fs::path dir = base / ("falldowns-replay-" + std::to_string(random()));
      if (fs::create_directory(dir, failure)) dir_ = dir;
    }
    if (dir_.empty()) {
      *error = "cannot make a folder to play the replay in: " +
               (failure ? failure.message() : std::string("no free name"));
      return false;
    }
    // The name is relative, so the copy must come before the move into the new folder. A missing
    // fall.pic is no failure.
    if (fs::exists("fall.pic", failure)) fs::copy_file("fall.pic", dir_ / "fall.pic", failure);
    if (!failure) {
      std::ofstream(dir_ / "high.dat", std::ios::binary) << replay.best << "\r\n";
      // Noted before the move, as the way back.
      back_ = fs::current_path(failure);
      if (!failure) fs::current_path(dir_, failure);
    }
    if (failure) {
      *error = "cannot make a folder to play the replay in: " + failure.message();
      return false;
    }
    return true;
  }
  // Leaves the folder before removing it, so the process does not stand in a folder that is gone.
  // Errors are dropped, as a destructor has nobody to tell.
  ~ReplayFolder() {
    std::error_code ignored;
    if (!back_.empty()) fs::current_path(back_, ignored);
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

 private:
  fs::path dir_, back_;
};

}  // namespace

bool RunReplay(Host& host, const Replay& replay, ReplayOutcome* outcome, std::string* error) {
  // Declared before the player and destroyed last, on every return.
  ReplayFolder folder;
  if (!folder.Make(replay, error)) return false;
  std::vector<std::string> args;
  // A turbo of 0 means the option was not given; 150 becomes the words "-turbo" and "150".
  if (replay.turbo != 0) args = {"-turbo", std::to_string(replay.turbo)};
  ReplayingHost player(host, replay);
  outcome->code = RunProgram(player, args);
  outcome->score = RunHighScore;
  outcome->end = player.MachineNow();
  outcome->stopped = player.Stopped();
  return true;
}

namespace {

std::string FileError(const char* name, uint16_t code) {
  const char* why = code == kDosAccessDenied ? "access denied (write-protected, or not a file)"
                    : code == 101            ? "the disk is full; the old file is kept"
                    : code == kDosWriteFault ? "write fault on the disk"
                    : code == kDosReadFault  ? "read fault on the disk"
                                             : "a file operation failed";
  return std::string("cannot keep the replay in ") + name + ": " + why + " (DOS error " +
         std::to_string(code) + ")";
}

// Replaces the file `name` with `text`, unless `keep(old contents)` says
// the old one stays; the file is this program's alone meanwhile.
template <typename Keep>
bool ReplaceUnless(const char* name, const std::string& text, Keep keep, bool* replaced,
                   std::string* error) {
  *replaced = false;
  WholeFile file;
  uint16_t code = file.Open(name);
  if (code) {
    *error = FileError(name, code);
    return false;
  }
  std::string old;
  char buffer[16384];
  uint16_t done = 0;
  // Ends at an error, at the end of the file, or once the limit is passed, by one buffer at most.
  while (old.size() <= kReplayMaxBytes &&
         (code = file.Read(buffer, sizeof buffer, done)) == kDosOk && done > 0)
    old.append(buffer, done);
  // After a failed read the old contents are not known, so the file is left as it is.
  if (!code && !keep(old)) {
    uint32_t written = 0;
    code = file.Replace(text.data(), uint32_t(text.size()), written);
    if (!code && written < text.size()) code = 101;  // the disk is full: the old file stays
    *replaced = !code;
  }
  const uint16_t closed = file.Close();
  // The first error wins; the one from closing counts only when nothing failed before.
  if (!code) code = closed;
  if (code) *error = FileError(name, code);
  return !code;
}

}  // namespace

bool KeepReplay(const Replay& replay, bool* best, std::string* error) {
  const std::string text = ReplayText(replay);
  bool replaced;
  bool kept = ReplaceUnless(
      "last.replay", text, [](const std::string&) { return false; }, &replaced, error);
  *best = false;
  // Without a kept game this asks only whether the run beat its starting best, so best.replay is
  // not even opened for other runs.
  if (!BetterThanKept(replay, nullptr)) return kept;
  std::string best_error;
  // The comparison runs inside ReplaceUnless, while the file is held open, so the game it judges
  // is the one it would replace. This is tried even when last.replay failed, and both reasons are
  // then joined.
  const bool better_kept = ReplaceUnless(
      "best.replay", text, [&](const std::string& old) { return !BetterThanKept(replay, &old); },
      best, &best_error);
  if (!better_kept) {
    *error = kept ? best_error : *error + "; " + best_error;
    kept = false;
  }
  return kept;
}

// The score is compared first, and a single difference is reported. outcome.stopped and the exit
// code are not looked at, so a caller has to check for an early stop itself.
std::string ReplayMismatch(const Replay& replay, const ReplayOutcome& outcome) {
  auto seconds = [](uint64_t time) { return std::to_string(double(time) / kMachineHz); };
  if (outcome.score != replay.score)
    return "the replay plays to a score of " + std::to_string(outcome.score) + ", not " +
           std::to_string(replay.score) + " as it says";
  if (outcome.end != replay.end)
    return "the replay ends after " + seconds(outcome.end) + " machine seconds, not " +
           seconds(replay.end) + " as it says";
  return "";
}
