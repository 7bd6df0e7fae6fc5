#pragma once

#include <compare>
#include <cstdint>

#include <fmt/format.h>

#include "base/fx_hash.h"

namespace brix {

// The name of an entity: a slot index and the slot's generation. A live id always has an
// odd version; version 0 never names an entity.
struct EntityId {
  uint32_t index = 0;
  uint32_t version = 0;

  // Never names an entity.
  static constexpr EntityId null() { return EntityId{0xFFFF'FFFF, 0}; }
  bool is_null() const { return index == 0xFFFF'FFFF; }

  // The version in the high half and the index in the low half: how ids are hashed and shown.
  uint64_t as_u64() const { return (static_cast<uint64_t>(version) << 32) | index; }

  friend bool operator==(EntityId, EntityId) = default;
  friend auto operator<=>(EntityId a, EntityId b) { return a.as_u64() <=> b.as_u64(); }
};

}  // namespace brix

template <>
struct base::FxHash<brix::EntityId> {
  size_t operator()(brix::EntityId id) const {
    FxHasher hasher;
    hasher.add_word(id.as_u64());
    return hasher.finish();
  }
};

template <>
struct fmt::formatter<brix::EntityId> : fmt::formatter<uint64_t> {
  auto format(brix::EntityId id, fmt::format_context& ctx) const {
    return fmt::formatter<uint64_t>::format(id.as_u64(), ctx);
  }
};
