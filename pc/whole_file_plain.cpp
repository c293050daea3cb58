// Whole files where this program is the only one that touches them, as in
// the page's memory: no other program to wait for, and nothing a crash
// could leave half written on a disk, so the file is rewritten in place,
// the old bytes put back if the new do not all fit.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "pc/posix_file.h"
#include "pc/whole_file.h"

uint16_t WholeFile::Open(const char* name) {
  *this = WholeFile{};
  int fd = open(name, O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0 && errno == EACCES) {
    fd = open(name, O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    readable_ = false;
  }
  if (fd < 0 && errno == ENOENT) fd = open(name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return DosErrorFromErrno(errno, kDosGeneralFailure);
  struct stat status;
  if (!OrdinaryFile(fd, status)) return kDosAccessDenied;
  name_ = name;
  system_ = fd;
  open_ = true;
  return kDosOk;
}

uint16_t WholeFile::Replace(const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (!open_) return kDosInvalidHandle;
  const int fault = RewriteInPlace(int(system_), readable_, buffer, count, done);
  return fault ? DosErrorFromErrno(fault, kDosWriteFault) : uint16_t(kDosOk);
}
