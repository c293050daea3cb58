// Ordinary files in POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "pc/dos.h"
#include "pc/posix_file.h"
#include "pc/system_file.h"

void SystemFilesStart() {
  // A file size limit then shows as a short write, as a full disk does,
  // instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
}

uint16_t SystemFile::Open(const char* name, uint8_t mode) {
  static const int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  const int fd = open(name, kFlags[mode] | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return DosErrorFromErrno(errno, kDosGeneralFailure);
  struct stat status;
  if (!OrdinaryFile(fd, status)) return kDosAccessDenied;
  system_ = fd;
  written_ = mode != kDosOpenRead;
  return kDosOk;
}

uint16_t SystemFile::Read(void* buffer, uint16_t count, uint16_t& done) {
  const int fault = ReadOn(int(system_), buffer, count, done);
  return fault ? DosErrorFromErrno(fault, kDosReadFault) : uint16_t(kDosOk);
}

uint16_t SystemFile::Write(const void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  while (done < count) {
    const ssize_t n = write(int(system_), static_cast<const uint8_t*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A full disk (or a file size limit) is no error on DOS: the write
    // just stores fewer bytes than asked.
    if (n < 0 && NoRoom(errno)) break;
    if (n < 0) return DosErrorFromErrno(errno, kDosWriteFault);
    done = uint16_t(done + n);
  }
  return kDosOk;
}

uint16_t SystemFile::Close() {
  const int fd = int(system_);
  const bool written = written_;
  *this = SystemFile{};
  int error = 0;
  if (written && fsync(fd) != 0 && errno != EINVAL) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  return error ? DosErrorFromErrno(error, kDosWriteFault) : uint16_t(kDosOk);
}
