#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

#include "base/formatting.h"
#include "base/fx_hash.h"
#include "framework/support/type_id.h"

namespace brix {

// The name of an open window: a slot of the App's window table and that slot's generation,
// so that the id of a closed window never reaches the window that reuses its slot.
struct WindowId {
  uint32_t index = 0;
  uint32_t version = 0;

  // The version in the high half and the index in the low half: how ids are hashed and shown.
  uint64_t as_u64() const { return (static_cast<uint64_t>(version) << 32) | index; }

  friend bool operator==(WindowId, WindowId) = default;
  friend auto operator<=>(WindowId a, WindowId b) { return a.as_u64() <=> b.as_u64(); }
};

// An open window with the type of its root view.
struct AnyWindowHandle {
  WindowId id;
  TypeId root_type;

  std::string_view root_type_name() const { return root_type.name(); }
  friend bool operator==(const AnyWindowHandle&, const AnyWindowHandle&) = default;
};

}  // namespace brix

template <>
struct base::FxHash<brix::WindowId> {
  size_t operator()(brix::WindowId id) const {
    FxHasher hasher;
    hasher.add_word(id.as_u64());
    return hasher.finish();
  }
};

// "WindowId(4294967297)"
template <>
struct fmt::formatter<brix::WindowId> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  auto format(brix::WindowId id, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "WindowId({})", id.as_u64());
  }
};
