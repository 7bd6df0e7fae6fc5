#include "host/gpu/lane_width.h"

namespace host::gpu {

bool wide_lanes_available() {
  static const bool available = [] {
    // The check may come before the constructors that fill in what the processor offers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
}

}  // namespace host::gpu
