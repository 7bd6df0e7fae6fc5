#pragma once

#include <cstdint>
#include <optional>

#include "base/borrow_cell.h"
#include "framework/platform/platform_input.h"
#include "framework/scheduler/time.h"

namespace brix {

// Keeps a touchpad gesture on the axis it started on, until it clearly turns to the other.
struct ScrollAxisLock {
  enum class Axis : uint8_t { Vertical = 0, Horizontal = 1, None = 2 };
  std::optional<Instant> last_accepted;
  Axis axis = Axis::None;

  // Filters one pixel delta in place: zeroes the component across the locked axis.
  void apply(ScrollPixels& delta, TouchPhase phase, Instant now);
};

using ScrollAxisLockCell = base::BorrowCell<ScrollAxisLock>;

}  // namespace brix
