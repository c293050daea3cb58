#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/system.h"

// The terminal's three files, whatever the game was started with. A closed
// one is opened on /dev/null, so that the first file the game opens does not
// take its number and get the game's line written into it. A reader that
// has gone away is no reason to end: the line is lost, the exit code still
// tells.
void StartOnSystem() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
}

int EndOnSystem(int code) {
  return code;
}
