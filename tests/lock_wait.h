// Waiting for a process to wait for a file's hold: the game tries for it
// without blocking, so it shows as the file open for writing (in
// /proc/PID/fdinfo) rather than in /proc/locks. How a race test lines
// copies of the game up at the same door.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch.h"

inline ino_t InodeOf(int fd) {
  struct stat status;
  fstat(fd, &status);
  return status.st_ino;
}

// True when process `pid` (any other process, for 0) has the file `inode`
// open for writing, as the save opens high.dat; the start's read of it
// opens it only for reading.
inline bool OpenForSaving(pid_t pid, ino_t inode) {
  std::vector<fs::path> processes;
  if (pid) {
    processes.push_back("/proc/" + std::to_string(pid));
  } else {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error))
      if (std::isdigit(entry.path().filename().string()[0]) &&
          entry.path().filename() != std::to_string(getpid()))
        processes.push_back(entry.path());
  }
  for (const fs::path& process : processes) {
    std::error_code error;
    for (const auto& fd : fs::directory_iterator(process / "fd", error)) {
      struct stat status;
      if (stat(fd.path().c_str(), &status) != 0 || status.st_ino != inode) continue;
      std::istringstream info(ReadFile(process / "fdinfo" / fd.path().filename()));
      for (std::string line; std::getline(info, line);)
        if (line.rfind("flags:", 0) == 0 && (std::stoi(line.substr(6), nullptr, 8) & O_ACCMODE))
          return true;
    }
  }
  return false;
}

// Waits until `pid` has come to the file with `inode` to replace it, where
// it waits for the hold on it.
inline bool WaitsFor(pid_t pid, ino_t inode) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (OpenForSaving(pid, inode)) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}
