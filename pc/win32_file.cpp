/*
 * Wraps Win32 file calls so that a caller gets an error code plus a count of bytes done, and maps
 * such codes to DOS errors. A full disk is not an error here: WriteAt returns 0 with a short
 * count, so a caller must compare the count with what it asked for. RewriteInPlace builds on
 * WriteAt and uses that short count to decide whether to put the old bytes back.
 */
#include "pc/win32_file.h"

uint16_t DosErrorFromWin32(DWORD error, uint16_t fault) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return kDosFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
      return kDosPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kDosTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANT_ACCESS_FILE:
      return kDosAccessDenied;
    case ERROR_INVALID_HANDLE:
      return kDosInvalidHandle;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kDosNotEnoughMemory;
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_IO_DEVICE:
    case ERROR_GEN_FAILURE:
      return fault;
  }
  return kDosGeneralFailure;
}

uint16_t DosErrorFromOpen(DWORD error) {
  if (error == ERROR_INVALID_HANDLE) return kDosAccessDenied;
  return DosErrorFromWin32(error, kDosGeneralFailure);
}

// Not yet named in every MinGW-w64.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

bool NoRoom(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ||
         error == ERROR_DISK_QUOTA_EXCEEDED || error == ERROR_FILE_TOO_LARGE;
}

std::wstring WideName(const std::string& name) {
  // A length of -1 makes the size include the ending null: "abc" gives 4, and the resize below
  // trims it to 3. A name that can't be converted comes back empty.
  const int size = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(size_t(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide.data(), size);
  wide.resize(size_t(size - 1));
  return wide;
}

bool OrdinaryFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  // The type is tested first, so a device is turned away before its file information is asked for.
  // After false the caller must not use or close the handle again.
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(file);
    return false;
  }
  return true;
}

DWORD ReadOn(HANDLE file, void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  while (done < count) {
    DWORD n = 0;
    if (!ReadFile(file, static_cast<uint8_t*>(buffer) + done, DWORD(count - done), &n, nullptr)) {
      const DWORD error = GetLastError();
      return error == ERROR_HANDLE_EOF ? 0 : error;
    }
    // With 16 bytes asked of a 5-byte file, the first read gives 5 and the second 0, so the result
    // is success with `done` 5.
    if (n == 0) break;  // end of file
    done = uint16_t(done + n);
  }
  return 0;
}

DWORD WriteAt(HANDLE file, const void* buffer, uint32_t count, uint64_t offset, uint32_t& done) {
  done = 0;
  while (done < count) {
    OVERLAPPED at = {};
    // The sum is 64 bits wide before it is split, so a carry reaches the high half: 0xFFFFFFFF
    // plus 1 gives low 0 and high 1.
    at.Offset = DWORD(offset + done);
    at.OffsetHigh = DWORD((offset + done) >> 32);
    DWORD n = 0;
    if (!WriteFile(file, static_cast<const uint8_t*>(buffer) + done, DWORD(count - done), &n,
                   &at)) {
      const DWORD error = GetLastError();
      return NoRoom(error) ? 0 : error;
    }
    if (n == 0) break;
    done += n;
  }
  return 0;
}

// Cuts the file to `size` bytes.
static bool CutAt(HANDLE file, uint64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(size);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

DWORD RewriteInPlace(HANDLE file, bool readable, const void* buffer, uint32_t count,
                     uint32_t& done) {
  LARGE_INTEGER old_size;
  if (!GetFileSizeEx(file, &old_size)) return GetLastError();
  // Only the first `count` bytes can be overwritten, so only they are saved; an old tail beyond
  // them stays in the file until the cut.
  std::string before(count, '\0');
  DWORD kept = 0;
  OVERLAPPED start = {};
  // An empty old file may report end of file here; that still counts as having the old contents,
  // with `kept` 0.
  const bool have_old = readable && (ReadFile(file, before.data(), count, &kept, &start) ||
                                     GetLastError() == ERROR_HANDLE_EOF);
  DWORD fault = WriteAt(file, buffer, count, 0, done);
  if (!fault && done == count && !CutAt(file, count)) fault = GetLastError();
  if (!fault && done == count && !FlushFileBuffers(file)) fault = GetLastError();
  // Running out of room can also show up at the cut or the flush, after every byte was accepted.
  // Clearing `done` sends that case through the restore below.
  if (NoRoom(fault)) fault = 0, done = 0;
  if (done < count && have_old) {
    uint32_t restored;
    WriteAt(file, before.data(), kept, 0, restored);
    // The old length matters both ways: 10 new bytes over 3 old ones must shrink back to 3.
    if (CutAt(file, uint64_t(old_size.QuadPart))) FlushFileBuffers(file);
    done = 0;
  }
  return fault;
}
