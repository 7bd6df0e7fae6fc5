#include "host/gpu/objects.h"

namespace host::gpu {

DeviceChild::~DeviceChild() = default;

}  // namespace host::gpu
