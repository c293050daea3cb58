// Waiting for a process to wait for a file's lock, as /proc/locks shows it:
// how a race test lines copies of the game up at the same door.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "scratch.h"

inline ino_t InodeOf(int fd) {
  struct stat status;
  fstat(fd, &status);
  return status.st_ino;
}

// Waits until `pid` waits for the lock on the file with `inode`.
inline bool WaitsFor(pid_t pid, ino_t inode) {
  const std::string file = ":" + std::to_string(inode) + " ";
  const std::string who = " " + std::to_string(pid) + " ";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::istringstream lines(ReadFile("/proc/locks"));
    for (std::string line; std::getline(lines, line);)
      if (line.find("->") != std::string::npos && line.find(file) != std::string::npos &&
          line.find(who) != std::string::npos)
        return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}
