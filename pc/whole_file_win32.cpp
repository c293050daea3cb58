// Whole files in Win32 calls. In steps: Open holds the file by a lock and
// checks that the name still leads to the file held; Replace writes a new
// file beside it, on the disk, and puts it in the old one's place with
// ReplaceFileW, or rewrites the old one in place where a new file would not
// be all the old one was. ReplaceFileW, not MoveFileExW: a move over a file
// that this program holds open is refused, and letting go of the old file
// first would free its lock before the name leads to the new one.
#include <aclapi.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "pc/whole_file.h"
#include "pc/win32_file.h"

namespace {

// The file's identity: msvcrt's stat gives every file the same inode, 0.
struct Identity {
  DWORD volume = 0, high = 0, low = 0;
  bool operator==(const Identity&) const = default;
};

bool IdentityOf(HANDLE file, Identity& identity, DWORD* links = nullptr,
                DWORD* attributes = nullptr) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  if (links) *links = info.nNumberOfLinks;
  if (attributes) *attributes = info.dwFileAttributes;
  return true;
}

// The file that `name` leads to now, or false when it leads nowhere.
bool IdentityOfName(const std::wstring& name, Identity& identity) {
  const HANDLE file = CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = IdentityOf(file, identity);
  CloseHandle(file);
  return known;
}

// Windows locks are mandatory: a lock on the file's bytes would refuse
// another program that only reads them. The lock is on one byte far past
// any end, which only another lock there meets. Holds the file, waiting at
// most `wait_ms` for another program to let go. False: it is still held
// elsewhere. A file system without locks leaves the file unguarded, as DOS
// without its sharing support would.
bool Hold(HANDLE file, int wait_ms) {
  const ULONGLONG until = GetTickCount64() + ULONGLONG(wait_ms);
  for (;;) {
    OVERLAPPED at = {};
    at.Offset = 0xFFFFFFFE;
    at.OffsetHigh = 0x7FFFFFFF;
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
      return true;
    if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) return true;
    if (GetTickCount64() >= until) return false;
    Sleep(10);
  }
}

// True when the file holds exactly these bytes: nothing new to store.
bool HoldsExactly(HANDLE file, const void* buffer, uint32_t count) {
  std::string held(size_t(count) + 1, '\0');
  OVERLAPPED start = {};
  DWORD n = 0;
  if (!ReadFile(file, held.data(), DWORD(held.size()), &n, &start) &&
      GetLastError() != ERROR_HANDLE_EOF)
    return false;
  return n == count && std::memcmp(held.data(), buffer, count) == 0;
}

// "high.dat.Xk3p9Q" beside "high.dat": a name no file has yet.
std::wstring NameBeside(const std::wstring& path) {
  static const wchar_t kLetters[] =
      L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  static uint64_t count;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  uint64_t mix = (uint64_t(GetCurrentProcessId()) << 32 ^ uint64_t(now.QuadPart) ^ ++count) *
                 0x9E3779B97F4A7C15ull;
  std::wstring name = path + L".";
  for (int i = 0; i < 6; ++i, mix >>= 8) name += kLetters[(mix >> 56) % 62];
  return name;
}

enum class Outcome { kReplaced, kInPlace, kFailed };

}  // namespace

// ---- Opening: the file held, and the name still leading to it ----

uint16_t WholeFile::Open(const char* name) {
  const std::wstring wide = WideName(name);
  // A name that keeps leading to another file is given up on at last.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    *this = WholeFile{};
    name_ = name;
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL, kShareAll,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
      file = CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
      readable_ = false;
    }
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
      // Made empty, and never emptied: another program may make it first.
      readable_ = true;
      file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL, kShareAll,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
      // A disk with no room for one more file: nothing can be stored.
      if (file == INVALID_HANDLE_VALUE && NoRoom(GetLastError())) {
        readable_ = false;
        open_ = true;
        return kDosOk;
      }
    }
    if (file == INVALID_HANDLE_VALUE) {
      const uint16_t error = DosErrorFromOpen(GetLastError());
      *this = WholeFile{};
      return error;
    }
    Identity held;
    if (!OrdinaryFile(file)) {
      *this = WholeFile{};
      return kDosAccessDenied;
    }
    // Another program that holds the file replaces it by a new one under
    // the same name: once it lets go, the name must still lead here. One
    // that holds it longer than a save takes is no copy of this game
    // saving: the file is opened without the hold.
    Hold(file, kHoldWaitMs);
    Identity now;
    if (!IdentityOf(file, held) || !IdentityOfName(wide, now) || !(now == held)) {
      CloseHandle(file);
      continue;
    }
    system_ = intptr_t(file);
    open_ = true;
    return kDosOk;
  }
  *this = WholeFile{};
  return kDosAccessDenied;
}

uint16_t WholeFile::Read(void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  if (!open_) return kDosInvalidHandle;
  if (!readable_ || system_ == -1) return kDosOk;
  const DWORD fault = ReadOn(HANDLE(system_), buffer, count, done);
  return fault ? DosErrorFromWin32(fault, kDosReadFault) : uint16_t(kDosOk);
}

uint16_t WholeFile::Close() {
  if (!open_) return kDosInvalidHandle;
  const HANDLE file = HANDLE(system_);
  *this = WholeFile{};
  if (file != HANDLE(-1) && !CloseHandle(file))
    return DosErrorFromWin32(GetLastError(), kDosWriteFault);
  return kDosOk;
}

// ---- Replacing: a new file, on the disk, put in the old one's place ----

// False when the new file would not be all the old one was: another name
// of the same file would keep the old contents, and a new file is this
// user's, which only the old one's owner may give away. ReplaceFileW keeps
// the rest: the old file's access list and creation time; its attributes
// (hidden, archive, not indexed) are given here too, as not every
// ReplaceFileW keeps them. Never read-only, or the old could not be written.
static bool LikeTheOld(HANDLE old, HANDLE made, const std::wstring& temporary) {
  Identity identity;
  DWORD links = 0, attributes = 0;
  if (!IdentityOf(old, identity, &links, &attributes) || links > 1) return false;
  const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                   FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (!SetFileAttributesW(temporary.c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL)) return false;
  PSID old_owner = nullptr, made_owner = nullptr;
  PSECURITY_DESCRIPTOR old_security = nullptr, made_security = nullptr;
  const bool like = GetSecurityInfo(old, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &old_owner,
                                    nullptr, nullptr, nullptr, &old_security) == ERROR_SUCCESS &&
                    GetSecurityInfo(made, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &made_owner,
                                    nullptr, nullptr, nullptr, &made_security) == ERROR_SUCCESS &&
                    old_owner && made_owner && EqualSid(old_owner, made_owner);
  if (old_security) LocalFree(old_security);
  if (made_security) LocalFree(made_security);
  return like;
}

static std::wstring FullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  const DWORD length = size ? GetFullPathNameW(path.c_str(), size, full.data(), nullptr) : 0;
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

static Outcome ReplaceByNewFile(HANDLE& held, const std::string& name, const void* buffer,
                                uint32_t count, uint32_t& done, uint16_t& error) {
  const std::wstring path = FullPath(WideName(name));
  HANDLE made = INVALID_HANDLE_VALUE;
  std::wstring temporary;
  do {
    temporary = NameBeside(path);
    made = CreateFileW(temporary.c_str(), GENERIC_WRITE | READ_CONTROL, kShareAll, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  } while (made == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS);
  if (made == INVALID_HANDLE_VALUE) {
    const DWORD failure = GetLastError();
    if (failure == ERROR_ACCESS_DENIED || failure == ERROR_WRITE_PROTECT ||
        failure == ERROR_FILENAME_EXCED_RANGE || NoRoom(failure))
      return Outcome::kInPlace;
    error = DosErrorFromWin32(failure, kDosWriteFault);
    return Outcome::kFailed;
  }
  if (!LikeTheOld(held, made, temporary)) {
    CloseHandle(made);
    DeleteFileW(temporary.c_str());
    return Outcome::kInPlace;
  }
  DWORD fault = WriteAt(made, buffer, count, 0, done);
  if (!fault && done == count && !FlushFileBuffers(made)) {
    fault = GetLastError();
    if (NoRoom(fault)) fault = 0, done = 0;
  }
  CloseHandle(made);
  if (fault || done < count) {
    // The old file stays as it was, and nothing of the new is stored.
    DeleteFileW(temporary.c_str());
    done = 0;
    if (fault) error = DosErrorFromWin32(fault, kDosWriteFault);
    return fault ? Outcome::kFailed : Outcome::kReplaced;
  }
  if (!ReplaceFileW(path.c_str(), temporary.c_str(), nullptr,
                    REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                    nullptr)) {
    // Nothing was changed (another program holds the old file without
    // letting it be removed, or the volume cannot): as on a folder that
    // takes no new file.
    DeleteFileW(temporary.c_str());
    done = 0;
    return Outcome::kInPlace;
  }
  // The new file is held before the old one goes, and with it the hold on
  // it, so a program waiting there looks again and waits here.
  const HANDLE now = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL,
                                 kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (now == INVALID_HANDLE_VALUE) return Outcome::kReplaced;  // stored; the old hold stays
  Hold(now, 0);
  CloseHandle(held);
  held = now;
  return Outcome::kReplaced;
}

uint16_t WholeFile::Replace(const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (!open_) return kDosInvalidHandle;
  if (system_ == -1) return kDosOk;  // no room for the file: nothing stored
  HANDLE held = HANDLE(system_);
  // Nothing new to store, not even on a full disk.
  if (readable_ && HoldsExactly(held, buffer, count)) {
    done = count;
    return kDosOk;
  }
  uint16_t error = kDosOk;
  const Outcome outcome = ReplaceByNewFile(held, name_, buffer, count, done, error);
  system_ = intptr_t(held);
  if (outcome == Outcome::kReplaced) {
    readable_ = true;
    return kDosOk;
  }
  if (outcome == Outcome::kFailed) return error;
  const DWORD fault = RewriteInPlace(held, readable_, buffer, count, done);
  return fault ? DosErrorFromWin32(fault, kDosWriteFault) : uint16_t(kDosOk);
}
