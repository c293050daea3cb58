// Whole files in Win32 calls. In steps: Open holds the file by a lock and
// checks that the name still leads to the file held; Replace writes a new
// file beside it, on the disk, and moves it over the old, or rewrites the
// old one in place where a new file would not be all the old one was.
#include <aclapi.h>
#include <windows.h>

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
  const HANDLE file =
      CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = IdentityOf(file, identity);
  CloseHandle(file);
  return known;
}

// Windows locks are mandatory: a lock on the file's bytes would refuse
// another program that only reads them. The lock is on one byte far past
// any end, which only another lock there meets. Waits for one held.
void WaitForLock(HANDLE file) {
  OVERLAPPED at = {};
  at.Offset = 0xFFFFFFFE;
  at.OffsetHigh = 0x7FFFFFFF;
  // A file system without locks leaves the file unguarded, as DOS without
  // its sharing support would.
  LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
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
      const uint16_t error = DosErrorFromWin32(GetLastError(), kDosGeneralFailure);
      *this = WholeFile{};
      return error;
    }
    Identity held;
    if (!OrdinaryFile(file)) {
      *this = WholeFile{};
      return kDosAccessDenied;
    }
    // Another program that holds the file replaces it by a new one under
    // the same name: once it lets go, the name must still lead here.
    WaitForLock(file);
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

// ---- Replacing: a new file, on the disk, moved over the old ----

// The new file gets the old one's access list and attributes; false when
// it would not be all the old one was (another owner, other names, an
// access list that cannot be read or given).
static bool LikeTheOld(HANDLE old, HANDLE made, DWORD& attributes) {
  Identity identity;
  DWORD links = 0;
  if (!IdentityOf(old, identity, &links, &attributes) || links > 1) return false;
  PSID old_owner = nullptr, made_owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR old_security = nullptr, made_security = nullptr;
  bool like = false;
  if (GetSecurityInfo(old, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &old_owner, nullptr, &dacl, nullptr, &old_security) == ERROR_SUCCESS &&
      GetSecurityInfo(made, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &made_owner, nullptr,
                      nullptr, nullptr, &made_security) == ERROR_SUCCESS &&
      old_owner && made_owner && EqualSid(old_owner, made_owner)) {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(old_security, &control, &revision);
    // An access list of the file's own stays its own; one inherited from
    // the folder comes from the folder again.
    const SECURITY_INFORMATION which =
        DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED)
                                         ? PROTECTED_DACL_SECURITY_INFORMATION
                                         : UNPROTECTED_DACL_SECURITY_INFORMATION);
    like = SetSecurityInfo(made, SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr) ==
           ERROR_SUCCESS;
  }
  if (old_security) LocalFree(old_security);
  if (made_security) LocalFree(made_security);
  return like;
}

static Outcome ReplaceByMove(HANDLE& held, const std::string& name, const void* buffer,
                             uint16_t count, uint16_t& done, uint16_t& error) {
  const std::wstring path = WideName(name);
  HANDLE made = INVALID_HANDLE_VALUE;
  std::wstring temporary;
  do {
    temporary = NameBeside(path);
    made = CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL |
                                              WRITE_DAC,
                       kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  } while (made == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS);
  if (made == INVALID_HANDLE_VALUE) {
    const DWORD failure = GetLastError();
    if (failure == ERROR_ACCESS_DENIED || failure == ERROR_WRITE_PROTECT ||
        failure == ERROR_FILENAME_EXCED_RANGE || NoRoom(failure))
      return Outcome::kInPlace;
    error = DosErrorFromWin32(failure, kDosWriteFault);
    return Outcome::kFailed;
  }
  auto discard = [&] {
    CloseHandle(made);
    DeleteFileW(temporary.c_str());
  };
  DWORD attributes = 0;
  if (!LikeTheOld(held, made, attributes)) {
    discard();
    return Outcome::kInPlace;
  }
  DWORD fault = WriteAt(made, buffer, count, 0, done);
  if (!fault && done == count && !FlushFileBuffers(made)) {
    fault = GetLastError();
    if (NoRoom(fault)) fault = 0, done = 0;
  }
  if (fault || done < count) {
    // The old file stays as it was, and nothing of the new is stored.
    discard();
    done = 0;
    if (fault) error = DosErrorFromWin32(fault, kDosWriteFault);
    return fault ? Outcome::kFailed : Outcome::kReplaced;
  }
  // Held from the moment it has the name, as the old one was.
  WaitForLock(made);
  // The old file's attributes (hidden, archive, not indexed); never
  // read-only, which the old one was not either, or it could not be written.
  const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                   FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  SetFileAttributesW(temporary.c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL);
  if (!MoveFileExW(temporary.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD failure = GetLastError();
    discard();
    // Another program holds the old file without letting it be removed,
    // or the volume moves no files: as on a folder that takes no new file.
    if (failure == ERROR_ACCESS_DENIED || failure == ERROR_SHARING_VIOLATION ||
        failure == ERROR_NOT_SAME_DEVICE || failure == ERROR_WRITE_PROTECT ||
        failure == ERROR_NOT_SUPPORTED)
      return Outcome::kInPlace;
    error = DosErrorFromWin32(failure, kDosWriteFault);
    return Outcome::kFailed;
  }
  // The handle now holds the new file; the old one goes, and with it the
  // hold on it, so a program waiting there looks again and waits here.
  // MOVEFILE_WRITE_THROUGH returned once the move was on the disk.
  CloseHandle(held);
  held = made;
  return Outcome::kReplaced;
}

uint16_t WholeFile::Replace(const void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  if (!open_) return kDosInvalidHandle;
  if (system_ == -1) return kDosOk;  // no room for the file: nothing stored
  HANDLE held = HANDLE(system_);
  uint16_t error = kDosOk;
  const Outcome outcome = ReplaceByMove(held, name_, buffer, count, done, error);
  system_ = intptr_t(held);
  if (outcome == Outcome::kReplaced) {
    readable_ = true;
    return kDosOk;
  }
  if (outcome == Outcome::kFailed) return error;
  const DWORD fault = RewriteInPlace(held, readable_, buffer, count, done);
  return fault ? DosErrorFromWin32(fault, kDosWriteFault) : uint16_t(kDosOk);
}
