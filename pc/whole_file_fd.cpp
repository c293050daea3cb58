// The steps of a whole file that are the same wherever the system's handle
// is a file descriptor: reading it and letting it go.
#include <unistd.h>

#include <cerrno>

#include "pc/posix_file.h"
#include "pc/whole_file.h"

uint16_t WholeFile::Read(void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  if (!open_) return kDosInvalidHandle;
  if (!readable_) return kDosOk;
  const int fault = ReadOn(int(system_), buffer, count, done);
  return fault ? DosErrorFromErrno(fault, kDosReadFault) : uint16_t(kDosOk);
}

uint16_t WholeFile::Close() {
  if (!open_) return kDosInvalidHandle;
  const int fd = int(system_);
  *this = WholeFile{};
  if (fd >= 0 && close(fd) != 0) return DosErrorFromErrno(errno, kDosWriteFault);
  return kDosOk;
}
