/*
 * Puts the game's exit codes into words with one switch over literal texts, so the caller gets a
 * string that lasts and need not be freed.
 */
#include "host/exit_codes.h"

const char* ExitReason(int code) {
  switch (code) {
    case 1:
      return "fall.pic cannot be opened; it must be in the directory the game starts in";
    case 4:
      return "too many open files";
    case 5:
      return "access denied: high.dat is write-protected, or a directory is in its place";
    case 29:
      return "write fault on the disk";
    case 30:
      return "read fault on the disk";
    case 32:
      return "high.dat is a symbolic link that another user made in a folder others may write; "
             "it was not followed, and the best score was not saved";
    // LoadPicture ends with this code when its read reports no error but fewer than 500 * 128 =
    // 64000 bytes.
    case 100:
      return "fall.pic is shorter than 64000 bytes";
    case 101:
      return "high.dat could not be written completely (is the disk full?); the old one is kept";
    case kExitNoMemory:
      return "not enough memory for the picture";
  }
  return "a file operation failed";
}
