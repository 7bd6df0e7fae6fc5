#pragma once

#include <cstddef>

// Memory that an allocator of our own keeps after its owner freed it, marked so that the
// address sanitizer reports a read or write of it as it would for memory given back to
// malloc. Without the sanitizer both calls are empty.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace base {

inline void poison_memory([[maybe_unused]] const void* start, [[maybe_unused]] size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(start, size);
#endif
}

inline void unpoison_memory([[maybe_unused]] const void* start, [[maybe_unused]] size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(start, size);
#endif
}

}  // namespace base
