// The small steps on an open file that our DOS and its whole files share,
// in POSIX calls. Failures are errno values; 0 is success.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "pc/dos_error.h"

// The DOS error for an errno value; a failing disk (EIO) is `fault`, the
// read or write fault of the call that met it.
uint16_t DosErrorFromErrno(int error, uint16_t fault);

// Only ordinary files open as files: a directory of that name is access
// denied, as on DOS, and a pipe or device must not block the program, so
// it is opened without waiting and told apart here. False: `fd` is closed.
bool OrdinaryFile(int fd, struct stat& status);

// A full disk (or a file size limit) makes a write store less than asked.
bool NoRoom(int error);

// Reads up to `count` bytes on from where the file stands; fewer at its end.
int ReadOn(int fd, void* buffer, uint16_t count, uint16_t& done);

// Writes `count` bytes at `offset`; `done` says how many a full disk let in.
int WriteAt(int fd, const void* buffer, uint32_t count, off_t offset, uint32_t& done);

// True when the file holds exactly `count` bytes, these.
bool HoldsExactly(int fd, const void* buffer, uint32_t count);

// As a file was always written: in place. The new bytes go over the old
// ones before the file is cut to their length, so the file is never empty
// on the way; if they do not all fit, the old bytes (where they can be
// read) go back and `done` is 0.
int RewriteInPlace(int fd, bool readable, const void* buffer, uint32_t count, uint32_t& done);
