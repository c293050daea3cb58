/*
 * Collects a script in memory from a regular file or a pipe, turning away directories and devices
 * before reading from them. One loop serves both kinds and ends at end of input, on an error, on a
 * silent pipe or past kScriptLimit.
 */
#include "host/headless/script_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A pipe that gives nothing for this long has no one writing it.
constexpr int kPipeWaitMs = 5000;

}  // namespace

// The script from a file, or from a pipe (a FIFO, or a shell's <(...)).
bool ReadScript(const char* path, std::string* text, std::string* error) {
  const std::string name = path;
  // Without O_NONBLOCK, opening a FIFO would block until a writer opens it, and the timed wait
  // below would never be reached.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  struct stat status;
  const bool piped = fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
  if (!piped && !S_ISREG(status.st_mode)) {
    close(fd);
    *error = "cannot read " + name + ": not a file or a pipe, so no script";
    return false;
  }
  char buffer[65536];
  for (;;) {
    pollfd wait = {fd, POLLIN, 0};
    // A read from a FIFO that no one has open for writing returns 0, which would pass for an empty
    // script, hence the wait first. Each pass waits afresh, so a slow writer may take longer in
    // all.
    const int ready = piped ? poll(&wait, 1, kPipeWaitMs) : 1;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      *error = "cannot read " + name + ": nothing came through the pipe in " +
               std::to_string(kPipeWaitMs / 1000) + " s";
      break;
    }
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) {
      *error = "cannot read " + name + ": " + std::strerror(errno);
      break;
    }
    if (n == 0) {
      close(fd);
      return true;
    }
    text->append(buffer, size_t(n));
    if (text->size() > kScriptLimit) {
      *error = "cannot read " + name + ": a script is at most " +
               std::to_string(kScriptLimit >> 20) + " MB";
      break;
    }
  }
  close(fd);
  return false;
}

