#include "pc/dos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

static std::string CommandTail;
uint32_t DosFreeMemory;

constexpr int kFirstHandle = 5;  // 0..4 are the standard devices
constexpr int kHandleCount = 20;

struct DosFile {
  bool used = false;
  int fd = -1;  // -1 only for a file to replace that a full disk had no room to make
  bool written = false;
  bool readable = true;
  std::string replace_name;  // set for a file opened to be replaced whole
};
static DosFile Files[kHandleCount];

// The memory blocks handed out. A fixed table, so that noting a block never
// needs memory of its own: when this computer has none to give, the program
// hears "not enough memory" as DOS would say it, and nothing throws.
struct DosBlock {
  uint8_t* block = nullptr;
  uint32_t size = 0;
};
constexpr int kBlockCount = 16;
static DosBlock Blocks[kBlockCount];

static void CloseAll() {
  for (DosFile& file : Files) {
    if (file.fd >= 0) close(file.fd);
    file = DosFile{};
  }
}

// What a PC with 640 KiB has left once DOS and the program are loaded.
constexpr uint32_t kConventionalFree = 560 * 1024;

void DosReset(const std::string& command_tail) {
  CloseAll();
  for (DosBlock& block : Blocks) {
    delete[] block.block;
    block = DosBlock{};
  }
  CommandTail = command_tail;
  DosFreeMemory = kConventionalFree;
  // A file size limit then shows as a short write, as a full disk does,
  // instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
}

static uint16_t ErrorFromErrno(int error, uint16_t fault) {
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

static DosFile* FileOf(uint16_t handle) {
  if (handle < kFirstHandle || handle >= kHandleCount || !Files[handle].used) return nullptr;
  return &Files[handle];
}

static uint16_t Attach(DosFile file, uint16_t& handle) {
  for (int h = kFirstHandle; h < kHandleCount; ++h) {
    if (!Files[h].used) {
      file.used = true;
      Files[h] = std::move(file);
      handle = uint16_t(h);
      return kDosOk;
    }
  }
  if (file.fd >= 0) close(file.fd);
  return kDosTooManyOpenFiles;
}

// Only ordinary files open as files: a directory of that name is access
// denied, as on DOS, and a pipe or device must not block the program, so
// it is opened without waiting and told apart here. False: `fd` is closed.
static bool OrdinaryFile(int fd, struct stat& status) {
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return true;
}

static uint16_t OpenFile(const char* name, int flags, bool written, uint16_t& handle) {
  const int fd = open(name, flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return ErrorFromErrno(errno, kDosGeneralFailure);
  struct stat status;
  if (!OrdinaryFile(fd, status)) return kDosAccessDenied;
  DosFile file;
  file.fd = fd;
  file.written = written;
  return Attach(std::move(file), handle);
}

uint16_t DosOpen(const char* name, uint8_t mode, uint16_t& handle) {
  static const int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  if (mode > kDosOpenReadWrite) return 12;  // invalid access code
  return OpenFile(name, kFlags[mode], mode != kDosOpenRead, handle);
}

uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  DosFile* file = FileOf(handle);
  if (!file) return kDosInvalidHandle;
  if (!file->readable) return kDosOk;
  while (done < count) {
    const ssize_t n = read(file->fd, static_cast<uint8_t*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorFromErrno(errno, kDosReadFault);
    if (n == 0) break;  // end of file
    done = uint16_t(done + n);
  }
  return kDosOk;
}

uint16_t DosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  DosFile* file = FileOf(handle);
  if (!file) return kDosInvalidHandle;
  while (done < count) {
    const ssize_t n = write(file->fd, static_cast<const uint8_t*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A full disk (or a file size limit) is no error on DOS: the write
    // just stores fewer bytes than asked.
    if (n < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) break;
    if (n < 0) return ErrorFromErrno(errno, kDosWriteFault);
    done = uint16_t(done + n);
  }
  return kDosOk;
}

uint16_t DosClose(uint16_t handle) {
  DosFile* file = FileOf(handle);
  if (!file) return kDosInvalidHandle;
  // Closing commits a written file to the disk, so a score saved is a
  // score kept.
  int error = 0;
  if (file->fd >= 0) {
    if (file->written && fsync(file->fd) != 0 && errno != EINVAL) error = errno;
    if (close(file->fd) != 0 && !error) error = errno;
  }
  *file = DosFile{};
  return error ? ErrorFromErrno(error, kDosWriteFault) : uint16_t(kDosOk);
}

// ---- Files replaced whole ----

static bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A full disk (or a file size limit) makes a write store less than asked.
static bool NoRoom(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// Writes `count` bytes at `offset`; `done` says how many a full disk let in.
static int WriteAt(int fd, const void* buffer, uint16_t count, off_t offset, uint16_t& done) {
  done = 0;
  while (done < count) {
    const ssize_t n =
        pwrite(fd, static_cast<const uint8_t*>(buffer) + done, count - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && NoRoom(errno)) break;
    if (n < 0) return errno;
    if (n == 0) break;
    done = uint16_t(done + n);
  }
  return 0;
}

static void WaitForLock(int fd) {
  // A file system without locks leaves the file unguarded, as DOS without
  // its sharing support would.
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

uint16_t DosOpenToReplace(const char* name, uint16_t& handle) {
  // A name that keeps leading to another file is given up on at last.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    DosFile file;
    file.replace_name = name;
    int fd = open(name, O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 && errno == EACCES) {
      fd = open(name, O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
      file.readable = false;
    }
    if (fd < 0 && errno == ENOENT) {
      // Made empty, and never emptied: another program may make it first.
      // A symbolic link that leads nowhere yet makes the file it names.
      struct stat link;
      const bool dangling = lstat(name, &link) == 0 && S_ISLNK(link.st_mode);
      fd = open(name, O_RDWR | O_CREAT | (dangling ? 0 : O_EXCL) | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      // A disk with no room for one more file: nothing can be stored.
      if (fd < 0 && NoRoom(errno)) {
        file.readable = false;
        return Attach(std::move(file), handle);
      }
    }
    if (fd < 0) return ErrorFromErrno(errno, kDosGeneralFailure);
    struct stat status;
    if (!OrdinaryFile(fd, status)) return kDosAccessDenied;
    // Another program that holds the file replaces it by a new one under
    // the same name: once it lets go, the name must still lead here.
    WaitForLock(fd);
    struct stat now;
    if (stat(name, &now) != 0 || !SameFile(now, status)) {
      close(fd);
      continue;
    }
    file.fd = fd;
    return Attach(std::move(file), handle);
  }
  return kDosAccessDenied;
}

// Where the file named `name` really is: past a symbolic link, so that the
// link stays a link and the file it leads to gets the new contents.
static bool RealPath(const std::string& name, std::string& path) {
  struct stat link;
  if (lstat(name.c_str(), &link) != 0) return false;
  if (!S_ISLNK(link.st_mode)) {
    path = name;
    return true;
  }
  char* real = realpath(name.c_str(), nullptr);
  if (!real) return false;
  path = real;
  std::free(real);
  return true;
}

// "high.dat.Xk3p9Q" beside "high.dat": a name no file has yet, for the
// moment before the new file takes the old one's place.
static std::string NameBeside(const std::string& path) {
  static const char kLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  uint8_t random[6];
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
    static uint64_t count;
    const uint64_t mix =
        (uint64_t(getpid()) << 32 ^ uint64_t(time(nullptr)) ^ ++count) * 0x9E3779B97F4A7C15ull;
    std::memcpy(random, &mix, sizeof random);
  }
  std::string name = path + ".";
  for (uint8_t r : random) name += kLetters[r % 62];
  return name;
}

enum class Outcome { kReplaced, kInPlace, kFailed };

// The new contents in a new file beside the old one, given the old one's
// owner and mode, then put in its place by a rename, which a crash cannot
// cut in half. kInPlace: the folder takes no new file, or the new file
// would not be all the old one was (its owner, mode, access list, other
// names); nothing was changed.
static Outcome ReplaceByRename(DosFile& file, const void* buffer, uint16_t count, uint16_t& done,
                               uint16_t& error) {
  struct stat old;
  std::string path;
  if (fstat(file.fd, &old) != 0 || !RealPath(file.replace_name, path)) return Outcome::kInPlace;
  struct stat named;
  if (stat(path.c_str(), &named) != 0 || !SameFile(named, old)) return Outcome::kInPlace;
  // Another name of the same file would keep the old contents; so would
  // an access list that a new file does not get.
  if (old.st_nlink > 1) return Outcome::kInPlace;
  if (fgetxattr(file.fd, "system.posix_acl_access", nullptr, 0) >= 0) return Outcome::kInPlace;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);

  // Without a name until it is whole, so that a program killed meanwhile
  // leaves nothing behind; where the file system cannot, a new name.
  std::string temporary;
  int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  const bool unnamed = fd >= 0;
  if (!unnamed && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    do {
      temporary = NameBeside(path);
      fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EEXIST);
  }
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS || errno == EMLINK ||
        errno == ENAMETOOLONG || NoRoom(errno))
      return Outcome::kInPlace;
    error = ErrorFromErrno(errno, kDosWriteFault);
    return Outcome::kFailed;
  }
  auto discard = [&] {
    close(fd);
    if (!temporary.empty()) unlink(temporary.c_str());
  };

  // Only root may give a file away; the check after says what was kept.
  struct stat made;
  (void)!fchown(fd, old.st_uid, old.st_gid);
  (void)!fchmod(fd, old.st_mode & 07777);
  if (fstat(fd, &made) != 0 || made.st_uid != old.st_uid || made.st_gid != old.st_gid ||
      made.st_mode != old.st_mode) {
    discard();
    return Outcome::kInPlace;
  }
  int fault = WriteAt(fd, buffer, count, 0, done);
  if (!fault && done == count && fsync(fd) != 0) {
    fault = errno;
    if (NoRoom(fault)) fault = 0, done = 0;
  }
  if (fault || done < count) {
    // The old file stays as it was, and nothing of the new is stored.
    discard();
    done = 0;
    if (fault) error = ErrorFromErrno(fault, kDosWriteFault);
    return fault ? Outcome::kFailed : Outcome::kReplaced;
  }
  // Held from the moment it has the name, as the old one was.
  WaitForLock(fd);
  if (unnamed) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int linked;
    do {
      temporary = NameBeside(path);
      linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW);
    } while (linked != 0 && errno == EEXIST);
    if (linked != 0) {
      temporary.clear();
      discard();
      return Outcome::kInPlace;
    }
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int failure = errno;
    discard();
    if (failure == EACCES || failure == EPERM || failure == EROFS || failure == EXDEV ||
        failure == EBUSY)
      return Outcome::kInPlace;
    error = ErrorFromErrno(failure, kDosWriteFault);
    return Outcome::kFailed;
  }
  // The handle now holds the new file; the old one goes, and with it the
  // hold on it, so a program waiting there looks again and waits here.
  close(file.fd);
  file.fd = fd;
  file.written = false;
  // The rename is kept only once the folder is on the disk too.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    if (fsync(dir) != 0 && errno != EINVAL && errno != EROFS)
      error = ErrorFromErrno(errno, kDosWriteFault);
    close(dir);
  }
  return error ? Outcome::kFailed : Outcome::kReplaced;
}

// As the file was always written: in place. The new bytes go over the old
// ones before the file is cut to their length, so the file is never empty
// on the way; if they do not all fit, the old bytes go back.
static uint16_t RewriteInPlace(DosFile& file, const void* buffer, uint16_t count, uint16_t& done) {
  struct stat old;
  if (fstat(file.fd, &old) != 0) return ErrorFromErrno(errno, kDosWriteFault);
  std::string before(count, '\0');
  ssize_t kept = file.readable ? pread(file.fd, before.data(), count, 0) : -1;
  int fault = WriteAt(file.fd, buffer, count, 0, done);
  if (!fault && done == count && ftruncate(file.fd, count) != 0) fault = errno;
  if (!fault && done == count && fsync(file.fd) != 0) fault = errno;
  if (NoRoom(fault)) fault = 0, done = 0;
  if (done < count && kept >= 0) {
    uint16_t restored;
    WriteAt(file.fd, before.data(), uint16_t(kept), 0, restored);
    if (ftruncate(file.fd, old.st_size) == 0) fsync(file.fd);
    done = 0;
  }
  return fault ? ErrorFromErrno(fault, kDosWriteFault) : uint16_t(kDosOk);
}

uint16_t DosReplace(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  DosFile* file = FileOf(handle);
  if (!file) return kDosInvalidHandle;
  if (file->replace_name.empty()) return kDosAccessDenied;
  if (file->fd < 0) return kDosOk;  // no room for the file: nothing stored
  uint16_t error = kDosOk;
  switch (ReplaceByRename(*file, buffer, count, done, error)) {
    case Outcome::kReplaced:
      return kDosOk;
    case Outcome::kFailed:
      return error;
    case Outcome::kInPlace:
      break;
  }
  return RewriteInPlace(*file, buffer, count, done);
}

uint8_t* DosAllocate(uint32_t bytes) {
  const uint32_t size = (bytes + 15) & ~15u;  // whole paragraphs
  if (size > DosFreeMemory) return nullptr;
  DosBlock* entry = std::find_if(std::begin(Blocks), std::end(Blocks),
                                 [](const DosBlock& b) { return !b.block; });
  if (entry == std::end(Blocks)) return nullptr;
  uint8_t* block = new (std::nothrow) uint8_t[size > 65536 ? size : 65536]();
  if (!block) return nullptr;
  *entry = DosBlock{block, size};
  DosFreeMemory -= size;
  return block;
}

void DosFree(uint8_t* block) {
  if (!block) return;
  DosBlock* entry = std::find_if(std::begin(Blocks), std::end(Blocks),
                                 [block](const DosBlock& b) { return b.block == block; });
  if (entry == std::end(Blocks)) return;
  DosFreeMemory += entry->size;
  delete[] entry->block;
  *entry = DosBlock{};
}

InterruptHandler DosGetVector(uint8_t vector) {
  return InterruptVectors[vector];
}

void DosSetVector(uint8_t vector, InterruptHandler handler) {
  InterruptVectors[vector] = handler;
}

TimeOfDay DosGetTime() {
  return PcHost->Clock();
}

const std::string& DosCommandTail() {
  return CommandTail;
}

void DosWriteString(const char* text) {
  // Output that cannot be delivered (nobody reads the pipe) is lost, as on
  // a console that is switched off; the program goes on to its exit code.
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) std::clearerr(stdout);
}

void DosExit(uint8_t code) {
  if (std::fflush(stdout) != 0) std::clearerr(stdout);
  CloseAll();
  throw ProgramExit{code};
}
