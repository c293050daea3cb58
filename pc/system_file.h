// An ordinary file of our DOS (fall.pic, or a file the program opens by
// function 0x3D) as this computer's system holds it. Every failure is a DOS
// error number. One form of this module a system (system_file_posix.cpp,
// system_file_win32.cpp); the build links the one that fits.
#pragma once

#include <cstdint>

#include "pc/dos_error.h"

class SystemFile {
 public:
  // Opens `name` to read, write or both (a DosOpenMode). Only ordinary
  // files open: a directory, pipe or device of that name is access denied.
  uint16_t Open(const char* name, uint8_t mode);
  bool IsOpen() const { return system_ != -1; }

  // On from where the file stands. Meeting the end of the file, or a full
  // disk, is no error: fewer bytes are done.
  uint16_t Read(void* buffer, uint16_t count, uint16_t& done);
  uint16_t Write(const void* buffer, uint16_t count, uint16_t& done);

  // Lets go of the file; a file opened to be written is on the disk first,
  // so a score saved is a score kept.
  uint16_t Close();

 private:
  intptr_t system_ = -1;  // the system's handle
  bool written_ = false;
};

// Once, as our DOS starts: what the system must know before files are used.
void SystemFilesStart();
