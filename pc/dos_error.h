// DOS error numbers, as the program hears of every failure. Each system's
// file pieces turn its own error numbers into them (pc/posix_file.h,
// pc/win32_file.h).
#pragma once

#include <cstdint>

enum DosError : uint16_t {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosNotEnoughMemory = 8,
  kDosWriteFault = 29,
  kDosReadFault = 30,
  kDosGeneralFailure = 31,
  // A file in a folder others may write is a symbolic link that one of them
  // made: following it could overwrite any file of this program's user.
  kDosSharingViolation = 32,
};
