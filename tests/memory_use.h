// Bytes the program holds from the heap right now, for checks that a long
// run stays flat. Under the address sanitizer its own allocator keeps the
// count; otherwise the C library's.
#pragma once

#include <malloc.h>

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FALLDOWNS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FALLDOWNS_ASAN 1
#endif

#ifdef FALLDOWNS_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

inline size_t HeapBytesInUse() {
#ifdef FALLDOWNS_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}
