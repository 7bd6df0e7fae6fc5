#pragma once

#include <cstdint>

#include "base/fx_hash.h"

namespace brix {

// The name of a focusable element: a slot of the App's focus map and its generation. A live
// slot has an odd version; the zero id names nothing.
struct FocusId {
  uint32_t index = 0;
  uint32_t version = 0;

  bool is_none() const { return index == 0; }
  // The version in the high half and the index in the low half: how ids are hashed.
  uint64_t as_u64() const { return (static_cast<uint64_t>(version) << 32) | index; }
  friend bool operator==(FocusId, FocusId) = default;
};

}  // namespace brix

template <>
struct base::FxHash<brix::FocusId> {
  size_t operator()(brix::FocusId id) const {
    FxHasher hasher;
    hasher.add_word(id.as_u64());
    return hasher.finish();
  }
};
