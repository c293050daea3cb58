// The falldowns program started as a player starts it, on the headless
// host, in a directory of its own with the built fall.pic beside it.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"

extern char** environ;

namespace falldowns_run {

struct Run {
  std::vector<std::string> args;  // the words after the program's name
  std::string script = "1 quit\n";
  bool trace = true;
  // Settings beside the defaults below; a value of nullopt removes one.
  std::map<std::string, std::optional<std::string>> env;
  std::optional<uid_t> user;            // run as this user and its group
  std::optional<rlim_t> file_size;      // bytes a file may grow to
  std::optional<rlim_t> address_space;  // bytes of memory the program may map
  // Standard output and error: read, pipes whose reader has gone, or closed.
  enum Output { kRead, kUnread, kClosed } output = kRead;
  // Signals ignored from the start, as nohup or a shell's background job
  // starts a program.
  std::vector<int> ignored;
  // Called while the program runs, as soon as it catches SIGTERM (or after
  // 5 s if it never does): to signal it as a terminal or a desktop does.
  std::function<void(pid_t)> meanwhile;
};

// Sends `signals` back to back, as a closed terminal or a logout does.
inline std::function<void(pid_t)> Signals(std::vector<int> signals) {
  return [signals](pid_t pid) {
    for (const int signal : signals) kill(pid, signal);
  };
}

struct Result {
  int code = -1;    // exit code, or -1 when a signal ended the program
  int signal = 0;   // the signal that ended it
  std::string out;  // standard output
  std::string err;
  std::vector<std::string> trace;  // the trace lines, without their times
  std::vector<double> times;       // each line's time
};

// True once the process catches `signal`, as the kernel reports it.
inline bool Catches(pid_t pid, int signal) {
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
  return false;
}

inline Result RunFalldowns(const fs::path& dir, const Run& run) {
  WriteFile(dir / "script.txt", run.script);
  std::map<std::string, std::optional<std::string>> settings = {
      {"FALLDOWNS_HOST", "headless"},
      {"FALLDOWNS_INPUT", "script.txt"},
      {"FALLDOWNS_SEED", "1"},
      {"FALLDOWNS_IDLE_LIMIT", "30"},
  };
  if (run.trace) settings["FALLDOWNS_TRACE"] = "trace.txt";
  for (const auto& [name, value] : run.env) settings[name] = value;
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry)
    if (std::strncmp(*entry, "FALLDOWNS_", 10) != 0) environment.push_back(*entry);
  for (const auto& [name, value] : settings)
    if (value) environment.push_back(name + "=" + *value);
  std::vector<std::string> words = {FALLDOWNS_BINARY};
  words.insert(words.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv, envp;
  for (std::string& word : words) argv.push_back(word.data());
  for (std::string& entry : environment) envp.push_back(entry.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  // Pipes, not files, take the output: a file size limit must bind only
  // the files the game writes.
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  if (run.output == Run::kUnread) close(out[0]), close(err[0]);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(125);
    if (run.output == Run::kClosed) {
      close(1), close(2);
    } else if (dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) {
      _exit(125);
    }
    if (run.output != Run::kUnread) close(out[0]), close(err[0]);
    close(out[1]), close(err[1]);
    std::signal(SIGXFSZ, SIG_DFL);  // as a shell would start it
    for (const int signal : run.ignored) std::signal(signal, SIG_IGN);
    if (run.file_size) {
      const rlimit limit = {*run.file_size, *run.file_size};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    if (run.address_space) {
      const rlimit limit = {*run.address_space, *run.address_space};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    if (run.user &&
        (setgroups(0, nullptr) != 0 || setgid(*run.user) != 0 || setuid(*run.user) != 0))
      _exit(125);
    execve(argv[0], argv.data(), envp.data());
    _exit(126);
  }
  close(out[1]), close(err[1]);
  if (run.meanwhile) {
    for (int i = 0; i < 500 && !Catches(child, SIGTERM); ++i) usleep(10000);
    run.meanwhile(child);
  }
  Result result;
  // Both pipes are read together, so that neither can fill and stall.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  int open_pipes = 2;
  if (run.output == Run::kUnread) open_pipes = 0;
  while (open_pipes > 0 && poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, size_t(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  std::istringstream trace(ReadFile(dir / "trace.txt"));
  for (std::string line; std::getline(trace, line);) {
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    result.times.push_back(std::stod(line.substr(0, blank)));
    result.trace.push_back(line.substr(blank + 1));
  }
  return result;
}

// The divisors counter 0 was given, in order.
inline std::vector<int> TimerDivisors(const Result& result) {
  std::vector<int> divisors;
  for (const std::string& line : result.trace)
    if (line.rfind("timer ", 0) == 0) divisors.push_back(std::stoi(line.substr(6)));
  return divisors;
}

}  // namespace falldowns_run
