// A file that must never be seen half written, such as high.dat: while it
// is open it is this program's alone, and new contents replace the old all
// at once. Every failure is a DOS error number. One form of this module a
// system (whole_file_posix.cpp, ...); the build links the one that fits.
#pragma once

#include <cstdint>
#include <string>

#include "pc/dos_error.h"

class WholeFile {
 public:
  // Opens `name` (made empty when there is none) for this program alone:
  // another program opening it so waits until this one has closed it, and
  // then finds what this one wrote. A directory, pipe or device of that
  // name is access denied, as is a file that may not be written.
  uint16_t Open(const char* name);
  bool IsOpen() const { return open_; }

  // What the file holds; nothing where it may be written but not read.
  uint16_t Read(void* buffer, uint16_t count, uint16_t& done);

  // New contents, `count` bytes, all at once: the file holds the old
  // contents or the new, also after a crash or a power cut, and keeps its
  // owner and mode; a symbolic link of that name stays a link. A full disk
  // stores nothing (`done` 0) and leaves the old contents. Where the folder
  // takes no new file, or the file would lose its owner, mode or other
  // names, the file is rewritten in place instead. A replay may be larger
  // than the 65535 bytes a DOS call writes.
  uint16_t Replace(const void* buffer, uint32_t count, uint32_t& done);

  // Lets go of the file.
  uint16_t Close();

 private:
  bool open_ = false;
  intptr_t system_ = -1;  // the system's handle; -1: a full disk had no room to make the file
  bool readable_ = true;
  std::string name_;
};
