#include "host/shell/allocator.h"

#include <malloc.h>

namespace host::shell {

// Called from the program's own start rather than set through MALLOC_ARENA_MAX in the
// environment: it holds however the program is started (the autostart entry, the restart after
// an update, a terminal), and the programs this one starts do not inherit it.
void tune_allocator_for_a_resident_program() {
  // A thread that finds the arenas locked gets one of its own, up to eight per core, and the
  // memory freed into an arena stays there. With the run time, the blocking pool, libvips'
  // workers and the platform's threads that made a dozen arenas that grew with every wallpaper
  // change. Two serve this program's few busy threads without them waiting on each other.
  mallopt(M_ARENA_MAX, 2);
  // A freed block of a size that was mapped on its own raises the threshold for mapping to
  // that size (up to 32 MiB): after the first decoded picture, picture buffers come from an
  // arena, where smaller blocks around them keep their pages from being handed back. A fixed
  // threshold keeps every large block mapped on its own, and returned when it is freed.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

}  // namespace host::shell
