// The two calls of this computer's system that the stand-in PC's DOS makes
// and the browser's C library declares without providing: the page's
// memory file system keeps no extended attributes, and random bytes come
// from the browser's own source.
#include <errno.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

extern "C" {

ssize_t fgetxattr(int /*fd*/, const char* /*name*/, void* /*value*/, size_t /*size*/) {
  errno = ENOTSUP;
  return -1;
}

ssize_t getrandom(void* buffer, size_t length, unsigned /*flags*/) {
  // getentropy gives at most 256 bytes a call.
  if (length > 256) length = 256;
  if (getentropy(buffer, length) != 0) return -1;
  return ssize_t(length);
}

}  // extern "C"
