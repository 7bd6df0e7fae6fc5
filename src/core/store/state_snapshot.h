#pragma once

#include <cstdint>
#include <string>

namespace kivora {

// The whole of state.json as written at one moment, with the number that orders it among
// the other snapshots of the process.
struct StateSnapshot {
  std::string bytes;  // empty when the document could not be written; such a snapshot is never saved
  uint64_t generation = 0;
};

}  // namespace kivora
