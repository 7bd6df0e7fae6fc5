#pragma once

#include <cstdint>
#include <optional>

#include "framework/geometry/geometry.h"
#include "framework/platform/platform_display.h"
#include "framework/scheduler/time.h"

namespace brix {

// What the App knows of one display.
struct DisplayEntry {
  Bounds<Pixels> bounds;
  std::optional<Duration> refresh_interval;
};

// One difference between the App's display table before and after a refresh.
struct DisplayChange {
  enum Kind : uint8_t { Added = 0, Removed = 1, Changed = 2 };
  // Bits of `parts` for a change.
  static constexpr uint8_t kBounds = 1;
  static constexpr uint8_t kRefreshInterval = 2;

  Kind kind;
  uint8_t parts = 0;
  DisplayId display;

  friend bool operator==(const DisplayChange&, const DisplayChange&) = default;
};

}  // namespace brix
