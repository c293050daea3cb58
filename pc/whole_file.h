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
  // then finds what this one wrote. The wait is kHoldWaitMs at most: a
  // program that holds the file longer is no copy of this one saving, and
  // the file is opened without the hold. A directory, pipe or device of
  // that name is access denied, as is a file that may not be written. A
  // symbolic link is followed only where the kernel's own rule for shared
  // folders would follow it: it is this user's, or the folder's owner's,
  // or nobody else may write the folder; else kDosSharingViolation, and the
  // link and what it leads to are left alone.
  uint16_t Open(const char* name);
  static constexpr int kHoldWaitMs = 2000;
  bool IsOpen() const { return open_; }

  // What the file holds; nothing where it may be written but not read.
  uint16_t Read(void* buffer, uint16_t count, uint16_t& done);

  // New contents, `count` bytes, all at once: the file holds the old
  // contents or the new, also after a crash or a power cut, and keeps its
  // owner and mode; a symbolic link of that name stays a link. A full disk
  // stores nothing (`done` 0) and leaves the old contents. Where the folder
  // takes no new file, or the file would lose its owner, mode or other
  // names, the file is rewritten in place instead. A file that already
  // holds exactly these bytes is left as it is. A replay may be larger than
  // the 65535 bytes a DOS call writes.
  uint16_t Replace(const void* buffer, uint32_t count, uint32_t& done);

  // The last Replace put the new contents in the file, but its folder did
  // not reach the disk: a crash may yet bring back the old contents.
  bool Unsynced() const { return unsynced_; }

  // Lets go of the file.
  uint16_t Close();

 private:
  bool open_ = false;
  intptr_t system_ = -1;  // the system's handle; -1: a full disk had no room to make the file
  bool readable_ = true;
  bool unsynced_ = false;
  std::string name_;
};
