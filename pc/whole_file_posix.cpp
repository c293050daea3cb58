// Whole files in POSIX calls (and Linux's O_TMPFILE, file flags and
// extended attributes, where there are some). In steps: Open checks that a
// symbolic link may be followed, holds the file by an flock and checks that
// the name still leads to the file held; Replace writes a new file beside
// it, made all the old one was, and renames it over the old, or rewrites
// the old one in place where a new file would not be all the old one was.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "pc/posix_file.h"
#include "pc/whole_file.h"

static bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder that holds `path`.
static std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Holds the file, waiting at most `wait_ms` for another program to let go.
// False: it is still held elsewhere. A file system without locks leaves
// the file unguarded, as DOS without its sharing support would.
static bool Hold(int fd, int wait_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// ---- Opening: a link that may be followed, the file held, and the name
// still leading to it ----

// What the name is before it is opened: nothing, a file, or a link, and
// whether that link may be followed. The rule is the kernel's for sticky
// folders (fs.protected_symlinks), for every folder others may write.
struct Name {
  bool exists = false;
  struct stat link = {};  // lstat of the name
  bool trusted = true;
};

static Name LookAt(const char* name) {
  Name look;
  if (lstat(name, &look.link) != 0) return look;
  look.exists = true;
  if (!S_ISLNK(look.link.st_mode)) return look;
  struct stat folder;
  if (stat(FolderOf(name).c_str(), &folder) != 0) return look;
  const bool shared = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  look.trusted = !shared || look.link.st_uid == geteuid() || look.link.st_uid == folder.st_uid;
  return look;
}

static bool SameName(const Name& a, const Name& b) {
  return a.exists == b.exists && (!a.exists || SameFile(a.link, b.link));
}

uint16_t WholeFile::Open(const char* name) {
  // A name that keeps leading to another file is given up on at last.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    *this = WholeFile{};
    name_ = name;
    const Name before = LookAt(name);
    if (!before.trusted) {
      *this = WholeFile{};
      return kDosSharingViolation;
    }
    int fd = open(name, O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 && errno == EACCES) {
      fd = open(name, O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
      readable_ = false;
    }
    if (fd < 0 && errno == ENOENT) {
      // Made empty, and never emptied: another program may make it first.
      // A symbolic link that leads nowhere yet makes the file it names.
      const bool dangling = before.exists && S_ISLNK(before.link.st_mode);
      fd = open(name, O_RDWR | O_CREAT | (dangling ? 0 : O_EXCL) | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      // A disk with no room for one more file: nothing can be stored.
      if (fd < 0 && NoRoom(errno)) {
        readable_ = false;
        open_ = true;
        return kDosOk;
      }
    }
    if (fd < 0) {
      const uint16_t error = DosErrorFromErrno(errno, kDosGeneralFailure);
      *this = WholeFile{};
      return error;
    }
    struct stat status;
    if (!OrdinaryFile(fd, status)) {
      *this = WholeFile{};
      return kDosAccessDenied;
    }
    // Another program that holds the file replaces it by a new one under
    // the same name: once it lets go, the name must still lead here, by
    // the link looked at (or another that may be followed as well).
    Hold(fd, kHoldWaitMs);
    struct stat now;
    if (stat(name, &now) != 0 || !SameFile(now, status) || !SameName(LookAt(name), before)) {
      close(fd);
      continue;
    }
    system_ = fd;
    open_ = true;
    return kDosOk;
  }
  *this = WholeFile{};
  return kDosAccessDenied;
}

// ---- Replacing: a new file beside the old, renamed over it ----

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

// A folder that takes new names but lets none go (chattr +a) would keep
// every new file beside the old, as would one that takes nothing (+i).
static bool FolderKeepsEveryName(const std::string& folder) {
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  int flags = 0;
  const bool kept =
      ioctl(dir, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL));
  close(dir);
  return kept;
}

// The old file's flags (chattr's s, S, d, A, ...) given to the new one.
static bool CopyFlags(int from, int to) {
  int old_flags = 0, new_flags = 0;
  if (ioctl(from, FS_IOC_GETFLAGS, &old_flags) != 0) return true;  // none kept here
  if (ioctl(to, FS_IOC_GETFLAGS, &new_flags) != 0) return false;
  const int wanted = (new_flags & ~FS_FL_USER_MODIFIABLE) | (old_flags & FS_FL_USER_MODIFIABLE);
  if (wanted == new_flags) return true;
  return ioctl(to, FS_IOC_SETFLAGS, &wanted) == 0 && ioctl(to, FS_IOC_GETFLAGS, &new_flags) == 0 &&
         (new_flags & FS_FL_USER_MODIFIABLE) == (old_flags & FS_FL_USER_MODIFIABLE);
}

static bool ReadAttribute(int fd, const char* name, std::string& value) {
  const ssize_t size = fgetxattr(fd, name, nullptr, 0);
  if (size < 0) return false;
  value.resize(size_t(size));
  const ssize_t got = fgetxattr(fd, name, value.data(), value.size());
  if (got < 0) return false;
  value.resize(size_t(got));
  return true;
}

// The old file's extended attributes given to the new one; an access list
// the new one took from its folder's default goes, as the old had none.
static bool CopyAttributes(int from, int to) {
  const char* kAccessList = "system.posix_acl_access";
  if (fremovexattr(to, kAccessList) != 0 && errno != ENODATA && errno != ENOTSUP) return false;
  const ssize_t size = flistxattr(from, nullptr, 0);
  if (size < 0) return errno == ENOTSUP;
  std::string names(size_t(size), '\0');
  const ssize_t listed = flistxattr(from, names.data(), names.size());
  if (listed < 0) return false;
  names.resize(size_t(listed));
  for (size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
    const char* name = names.c_str() + at;
    std::string value, made;
    if (!ReadAttribute(from, name, value)) return false;
    if (ReadAttribute(to, name, made) && made == value) continue;  // a label it has already
    if (fsetxattr(to, name, value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

enum class Outcome { kReplaced, kInPlace, kFailed };

// The new contents in a new file beside the old one, given the old one's
// owner, mode, flags and attributes, then put in its place by a rename,
// which a crash cannot cut in half. On success `held` holds the new file,
// and the old one is let go. kInPlace: the folder takes no new file, or
// the new file would not be all the old one was (its owner, mode, access
// list, flags, attributes, other names); nothing was changed.
static Outcome ReplaceByRename(int& held, const std::string& name, const void* buffer,
                               uint32_t count, uint32_t& done, uint16_t& error, bool& unsynced) {
  struct stat old;
  std::string path;
  if (fstat(held, &old) != 0 || !RealPath(name, path)) return Outcome::kInPlace;
  struct stat named;
  if (stat(path.c_str(), &named) != 0 || !SameFile(named, old)) return Outcome::kInPlace;
  // Another name of the same file would keep the old contents; so would
  // an access list that a new file does not get.
  if (old.st_nlink > 1) return Outcome::kInPlace;
  if (fgetxattr(held, "system.posix_acl_access", nullptr, 0) >= 0) return Outcome::kInPlace;
  const std::string folder = FolderOf(path);
  if (FolderKeepsEveryName(folder)) return Outcome::kInPlace;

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
    error = DosErrorFromErrno(errno, kDosWriteFault);
    return Outcome::kFailed;
  }
  auto discard = [&] {
    close(fd);
    if (!temporary.empty()) unlink(temporary.c_str());
  };

  // Only root may give a file away; the check after says what was kept.
  struct stat made;
  const bool kept = CopyFlags(held, fd) && CopyAttributes(held, fd);
  (void)!fchown(fd, old.st_uid, old.st_gid);
  (void)!fchmod(fd, old.st_mode & 07777);
  if (!kept || fstat(fd, &made) != 0 || made.st_uid != old.st_uid || made.st_gid != old.st_gid ||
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
    if (fault) error = DosErrorFromErrno(fault, kDosWriteFault);
    return fault ? Outcome::kFailed : Outcome::kReplaced;
  }
  // Held from the moment it has the name, as the old one was; nobody else
  // can have it yet.
  Hold(fd, 0);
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
    // Refused, or no room for the folder's change: the old file can still
    // take the new bytes where it lies.
    const int failure = errno;
    discard();
    if (failure == EACCES || failure == EPERM || failure == EROFS || failure == EXDEV ||
        failure == EBUSY || NoRoom(failure))
      return Outcome::kInPlace;
    error = DosErrorFromErrno(failure, kDosWriteFault);
    return Outcome::kFailed;
  }
  // The new file is the one held now; the old one goes, and with it the
  // hold on it, so a program waiting there looks again and waits here.
  close(held);
  held = fd;
  // The rename is kept only once the folder is on the disk too; where that
  // fails the new score is in the file all the same, and the caller hears.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    if (fsync(dir) != 0 && errno != EINVAL && errno != EROFS) unsynced = true;
    close(dir);
  }
  return Outcome::kReplaced;
}

uint16_t WholeFile::Replace(const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  unsynced_ = false;
  if (!open_) return kDosInvalidHandle;
  if (system_ < 0) return kDosOk;  // no room for the file: nothing stored
  int fd = int(system_);
  // Nothing new to store, not even on a full disk.
  if (readable_ && HoldsExactly(fd, buffer, count)) {
    done = count;
    return kDosOk;
  }
  uint16_t error = kDosOk;
  const Outcome outcome = ReplaceByRename(fd, name_, buffer, count, done, error, unsynced_);
  system_ = fd;
  switch (outcome) {
    case Outcome::kReplaced:
      return kDosOk;
    case Outcome::kFailed:
      return error;
    case Outcome::kInPlace:
      break;
  }
  const int fault = RewriteInPlace(fd, readable_, buffer, count, done);
  return fault ? DosErrorFromErrno(fault, kDosWriteFault) : uint16_t(kDosOk);
}
