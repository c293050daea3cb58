/*
 * Carries raw descriptor calls on through interruptions and short transfers. A full disk is kept
 * apart from a real failure: WriteAt reports it as a smaller `done` with result 0, and
 * RewriteInPlace relies on that to decide whether the old contents must go back. DosErrorFromErrno
 * turns the remaining errno values into DOS numbers.
 */
#include "pc/posix_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

bool OrdinaryFile(int fd, struct stat& status) {
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return true;
}

bool NoRoom(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

int ReadOn(int fd, void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  while (done < count) {
    const ssize_t n = read(fd, static_cast<uint8_t*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;  // end of file
    done = uint16_t(done + n);
  }
  return 0;
}

int WriteAt(int fd, const void* buffer, uint32_t count, off_t offset, uint32_t& done) {
  done = 0;
  while (done < count) {
    const ssize_t n =
        pwrite(fd, static_cast<const uint8_t*>(buffer) + done, count - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && NoRoom(errno)) break;
    if (n < 0) return errno;
    if (n == 0) break;
    done = uint32_t(done + n);
  }
  return 0;
}

bool HoldsExactly(int fd, const void* buffer, uint32_t count) {
  // One byte more than wanted is asked for, so a longer file gives `count` + 1 and fails the
  // comparison.
  std::string held(size_t(count) + 1, '\0');
  const ssize_t n = pread(fd, held.data(), held.size(), 0);
  return n == ssize_t(count) && std::memcmp(held.data(), buffer, count) == 0;
}

int RewriteInPlace(int fd, bool readable, const void* buffer, uint32_t count, uint32_t& done) {
  struct stat old;
  if (fstat(fd, &old) != 0) return errno;
  std::string before(count, '\0');
  // Only the first `count` bytes can be overwritten, so saving those is enough: with 100 old bytes
  // and 40 new ones, 40 are kept and the other 60 stay in place until the cut. -1 means nothing
  // can be put back.
  ssize_t kept = readable ? pread(fd, before.data(), count, 0) : -1;
  int fault = WriteAt(fd, buffer, count, 0, done);
  if (!fault && done == count && ftruncate(fd, count) != 0) fault = errno;
  if (!fault && done == count && fsync(fd) != 0) fault = errno;
  // Room can also run out at the cut or the sync; clearing `done` sends that case into the restore
  // below.
  if (NoRoom(fault)) fault = 0, done = 0;
  if (done < count && kept >= 0) {
    uint32_t restored;
    WriteAt(fd, before.data(), uint32_t(kept), 0, restored);
    // Cuts off whatever the new bytes added beyond the old end.
    if (ftruncate(fd, old.st_size) == 0) fsync(fd);
    done = 0;
  }
  return fault;
}

uint16_t DosErrorFromErrno(int error, uint16_t fault) {
  switch (error) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EEXIST:
    case ENXIO:  // a pipe with no reader, or a socket: no file
      return kDosAccessDenied;
    case EBADF:
      return kDosInvalidHandle;
    case ENOMEM:
      return kDosNotEnoughMemory;
    case EIO:
      return fault;
  }
  return kDosGeneralFailure;
}
