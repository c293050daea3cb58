#include "host/replay_run.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "game/highscore.h"
#include "game/main.h"
#include "host/replay_host.h"
#include "host/run.h"

namespace fs = std::filesystem;

int RunRecorded(Host& host, const std::vector<std::string>& args, Replay* replay) {
  RecordingHost recorder(host);
  const int code = RunProgram(recorder, args);
  *replay = recorder.Recorded();
  replay->turbo = TurboValue;
  replay->best = StartHighScore;
  replay->score = RunHighScore;
  replay->end = recorder.MachineNow();
  return code;
}

namespace {

// A folder for one replay, entered while it lives; the folder it was made
// from is entered again at the end.
class ReplayFolder {
 public:
  bool Make(const Replay& replay, std::string* error) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base && *base == '/' ? base : "/tmp") + "/falldowns-replay-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      *error = "cannot make a folder to play the replay in: " + std::string(std::strerror(errno));
      return false;
    }
    dir_ = pattern;
    std::error_code failure;
    if (fs::exists("fall.pic", failure)) fs::copy_file("fall.pic", dir_ / "fall.pic", failure);
    if (!failure) {
      std::ofstream(dir_ / "high.dat", std::ios::binary) << replay.best << "\r\n";
      back_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (back_ < 0 || chdir(dir_.c_str()) != 0) failure.assign(errno, std::generic_category());
    }
    if (failure) {
      *error = "cannot make a folder to play the replay in: " + failure.message();
      return false;
    }
    return true;
  }
  ~ReplayFolder() {
    if (back_ >= 0) {
      (void)!fchdir(back_);
      close(back_);
    }
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

 private:
  fs::path dir_;
  int back_ = -1;
};

}  // namespace

bool RunReplay(Host& host, const Replay& replay, ReplayOutcome* outcome, std::string* error) {
  ReplayFolder folder;
  if (!folder.Make(replay, error)) return false;
  std::vector<std::string> args;
  if (replay.turbo != 0) args = {"-turbo", std::to_string(replay.turbo)};
  ReplayingHost player(host, replay);
  outcome->code = RunProgram(player, args);
  outcome->score = RunHighScore;
  outcome->end = player.MachineNow();
  outcome->stopped = player.Stopped();
  return true;
}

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
