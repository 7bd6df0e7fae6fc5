#include "base/processor_count.h"

#include <sched.h>

#include <cerrno>
#include <thread>

namespace base {

std::size_t usable_processors() {
  // A machine with more processors than a default set holds refuses the small set: grow it.
  for (int processors = CPU_SETSIZE; processors <= (1 << 16); processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(processors);
    CPU_ZERO_S(size, set);
    const bool read = sched_getaffinity(0, size, set) == 0;
    const int count = read ? CPU_COUNT_S(size, set) : 0;
    const bool too_small = !read && errno == EINVAL;
    CPU_FREE(set);
    if (count > 0) return static_cast<std::size_t>(count);
    if (!too_small) break;
  }
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? all : 1;
}

}  // namespace base
