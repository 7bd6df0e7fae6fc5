#include "host/gpu/software_resources.h"

namespace host::gpu {

Memory allocate_zeroed(uint64_t size) {
  if (size == 0 || size > SIZE_MAX) return nullptr;
  return Memory(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1)));
}

}  // namespace host::gpu
