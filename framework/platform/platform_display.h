#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include "base/formatting.h"
#include "framework/geometry/geometry.h"
#include "framework/scheduler/time.h"

namespace brix {

struct DisplayId {
  uint64_t value = 0;
  friend bool operator==(DisplayId, DisplayId) = default;
  friend auto operator<=>(DisplayId, DisplayId) = default;
};

// A display (monitor) as the platform enumerates it.
class PlatformDisplay {
 public:
  virtual ~PlatformDisplay() = default;
  virtual DisplayId id() const = 0;
  // The display's bounds as recorded when the object was built.
  virtual Bounds<Pixels> bounds() const = 0;
  // The duration of one refresh, when the display reports a rate above 1 Hz.
  virtual std::optional<Duration> refresh_interval() const = 0;
  // Where a window goes on this display by default: 1536 x 1095, shrunk to the display and
  // centred on it.
  virtual Bounds<Pixels> default_bounds() const;
};

}  // namespace brix

// "DisplayId(7)"
template <>
struct fmt::formatter<brix::DisplayId> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  auto format(brix::DisplayId id, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "DisplayId({})", id.value);
  }
};
