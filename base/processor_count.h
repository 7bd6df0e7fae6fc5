#pragma once

#include <cstddef>

namespace base {

// The processors the calling thread may run on: what taskset and a cgroup's cpuset leave it,
// not every processor the machine has. At least 1. Pools size themselves by it, so that a
// program pinned to two cores does not start a worker for each of fifteen.
std::size_t usable_processors();

}  // namespace base
