// Ordinary files in Win32 calls: always binary, as DOS files are.
#include <windows.h>

#include "pc/dos.h"
#include "pc/system_file.h"
#include "pc/win32_file.h"

void SystemFilesStart() {
  // A failing disk is told to the program as an error, never in a
  // "critical error" box of Windows's own.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

uint16_t SystemFile::Open(const char* name, uint8_t mode) {
  static const DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  const HANDLE file = CreateFileW(WideName(name).c_str(), kAccess[mode], kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return DosErrorFromOpen(GetLastError());
  if (!OrdinaryFile(file)) return kDosAccessDenied;
  system_ = intptr_t(file);
  written_ = mode != kDosOpenRead;
  return kDosOk;
}

uint16_t SystemFile::Read(void* buffer, uint16_t count, uint16_t& done) {
  const DWORD fault = ReadOn(HANDLE(system_), buffer, count, done);
  return fault ? DosErrorFromWin32(fault, kDosReadFault) : uint16_t(kDosOk);
}

uint16_t SystemFile::Write(const void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  while (done < count) {
    DWORD n = 0;
    if (!WriteFile(HANDLE(system_), static_cast<const uint8_t*>(buffer) + done, DWORD(count - done),
                   &n, nullptr)) {
      const DWORD error = GetLastError();
      // A full disk is no error on DOS: the write just stores fewer bytes.
      if (NoRoom(error)) break;
      return DosErrorFromWin32(error, kDosWriteFault);
    }
    if (n == 0) break;
    done = uint16_t(done + n);
  }
  return kDosOk;
}

uint16_t SystemFile::Close() {
  const HANDLE file = HANDLE(system_);
  const bool written = written_;
  *this = SystemFile{};
  DWORD error = 0;
  if (written && !FlushFileBuffers(file)) error = GetLastError();
  if (!CloseHandle(file) && !error) error = GetLastError();
  return error ? DosErrorFromWin32(error, kDosWriteFault) : uint16_t(kDosOk);
}
