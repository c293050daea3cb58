// Two copies of the real program in one folder ending at the same moment,
// and SIGKILL at random moments of their saves.
//
// Each race: copy A starts while high.dat holds one score and copy B while
// it holds another, so each ends with its own best. The test holds high.dat
// as a save does, so that both copies come to their saves and wait there;
// then it lets go of both at once, and in most races kills one copy or
// both a random time later, within the time two saves take here.
//
// What it proves: for kills at any point of the save that this machine's
// scheduler lands on, high.dat is never torn, and whenever both copies end
// normally the better score is kept. A power cut is not tried: that the
// new file and the folder reach the disk before the game ends is a matter
// of the order of the calls, which the save's own tests check.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lock_wait.h"
#include "scratch.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uid_t kNobody = 65534;
constexpr int kRaces = 300;

// The program on the headless host, quitting at once; its pid.
pid_t StartCopy(const fs::path& dir, std::optional<uid_t> user) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry)
    if (std::strncmp(*entry, "FALLDOWNS_", 10) != 0) environment.push_back(*entry);
  for (const char* setting : {"FALLDOWNS_HOST=headless", "FALLDOWNS_INPUT=script.txt",
                              "FALLDOWNS_SEED=1", "FALLDOWNS_IDLE_LIMIT=30"})
    environment.push_back(setting);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char binary[] = FALLDOWNS_BINARY;
  char* argv[] = {binary, nullptr};
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (chdir(dir.c_str()) != 0 || null < 0 || dup2(null, 1) < 0) _exit(125);
    if (user && (setgroups(0, nullptr) != 0 || setgid(*user) != 0 || setuid(*user) != 0))
      _exit(125);
    execve(argv[0], argv, envp.data());
    _exit(126);
  }
  return child;
}

// A file of `score` held as a save holds it, under the name high.dat.
int HoldNewHighDat(const fs::path& dir, int score) {
  const fs::path next = dir / "next";
  WriteFile(next, std::to_string(score) + "\r\n");
  const int fd = open(next.c_str(), O_RDONLY | O_CLOEXEC);
  flock(fd, LOCK_EX);
  fs::rename(next, dir / "high.dat");
  return fd;
}

struct Copy {
  pid_t pid;
  int score;
  bool killed = false;
  int code = -1;  // exit code; -1 when killed
};

TEST(HighScoreRace, TwoCopiesKilledAtRandomNeverTearHighDat) {
  Scratch scratch;
  ASSERT_FALSE(scratch.dir().empty());
  const fs::path dir = scratch.dir();
  fs::permissions(dir, fs::perms::all);
  fs::permissions(dir / "fall.pic", fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read | fs::perms::others_read);
  WriteFile(dir / "script.txt", "1 quit\n");
  // Root also races in a folder the players may not write, where the save
  // rewrites high.dat in place.
  const bool in_place_too = geteuid() == 0;

  std::mt19937 random(20261222);
  std::vector<double> save_times;  // release to both ended, in races without a kill
  int kills = 0, both_normal = 0, one_normal = 0, in_place = 0, leftovers = 0;
  const std::regex number_line("(-?[0-9]+)\r\n");
  for (int race = 0; race < kRaces; ++race) {
    SCOPED_TRACE("race " + std::to_string(race));
    const bool read_only = in_place_too && race % 3 == 2;
    in_place += read_only;
    fs::permissions(dir, fs::perms::all);
    std::uniform_int_distribution<int> scores(0, 32767);
    Copy a{0, scores(random)}, b{0, scores(random)};

    WriteFile(dir / "high.dat", std::to_string(a.score) + "\r\n");
    if (read_only) fs::permissions(dir, fs::perms(0555));
    const std::optional<uid_t> user = read_only ? std::optional<uid_t>(kNobody) : std::nullopt;
    if (read_only) fs::permissions(dir / "high.dat", fs::perms(0666));
    const int first = open((dir / "high.dat").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(first, 0);
    flock(first, LOCK_EX);
    a.pid = StartCopy(dir, user);
    ASSERT_TRUE(WaitsFor(a.pid, InodeOf(first))) << "copy A never came to its save";
    const int second = HoldNewHighDat(dir, b.score);
    if (read_only) fs::permissions(dir / "high.dat", fs::perms(0666));
    b.pid = StartCopy(dir, user);
    ASSERT_TRUE(WaitsFor(b.pid, InodeOf(second))) << "copy B never came to its save";

    // Both go: A finds that high.dat is another file now, and both want it.
    const bool measure = save_times.size() < 20;
    const int victims = measure ? 0 : std::uniform_int_distribution<int>(0, 5)(random);
    std::sort(save_times.begin(), save_times.end());
    const double window = save_times.empty() ? 0 : save_times[save_times.size() / 2];
    const auto released = Clock::now();
    close(first);
    close(second);
    if (victims >= 1 && victims <= 3) {
      std::uniform_real_distribution<double> moment(0, window);
      std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
      if (victims != 2) a.killed = kill(a.pid, SIGKILL) == 0;
      if (victims != 1) b.killed = kill(b.pid, SIGKILL) == 0;
    }
    for (Copy* copy : {&a, &b}) {
      int status;
      ASSERT_EQ(waitpid(copy->pid, &status, 0), copy->pid);
      if (WIFEXITED(status)) copy->code = WEXITSTATUS(status);
      copy->killed = WIFSIGNALED(status);
      kills += copy->killed;
      EXPECT_TRUE(copy->killed || copy->code == 0) << "exit code " << copy->code;
    }
    if (measure)
      save_times.push_back(std::chrono::duration<double>(Clock::now() - released).count());

    const std::string after = ReadFile(dir / "high.dat");
    std::smatch match;  // points into the text it matched, which must outlive it
    std::string first_line;
    if (read_only) {
      // In place, a kill can come between the new line and the cut: what
      // follows the first line is then left of the old one.
      first_line = after.substr(0, after.find('\n') + 1);
      ASSERT_TRUE(std::regex_match(first_line, match, number_line))
          << testing::PrintToString(after);
    } else {
      ASSERT_TRUE(std::regex_match(after, match, number_line)) << testing::PrintToString(after);
    }
    const int kept = std::stoi(match[1]);
    EXPECT_TRUE(kept == a.score || kept == b.score) << kept << " of " << a.score << ", " << b.score;
    if (!a.killed && !b.killed) {
      ++both_normal;
      EXPECT_EQ(kept, std::max(a.score, b.score)) << "A " << a.score << ", B " << b.score;
    } else {
      // A copy that ended normally saved last or saw the other's save.
      for (const Copy* copy : {&a, &b})
        if (!copy->killed) {
          ++one_normal;
          EXPECT_GE(kept, copy->score);
        }
    }
    // A copy killed between naming its new file and putting it in place
    // leaves that file; it is counted, and cleared for the next race.
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename();
      if (name.rfind("high.dat.", 0) == 0) {
        ++leftovers;
        fs::remove(entry.path());
      } else {
        EXPECT_TRUE(name == "high.dat" || name == "fall.pic" || name == "script.txt") << name;
      }
    }
    if (HasFatalFailure()) return;
  }
  std::sort(save_times.begin(), save_times.end());
  std::printf(
      "%d races (%d in place), %d copies killed; both ended normally in %d races, one in %d; "
      "%d new files left by a kill; two saves take %.2f ms\n",
      kRaces, in_place, kills, both_normal, one_normal, leftovers,
      save_times[save_times.size() / 2] * 1000);
}

}  // namespace
