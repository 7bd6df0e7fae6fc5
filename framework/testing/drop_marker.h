#pragma once

#include <utility>

#include "framework/scheduler/future.h"

namespace brix::testing {

// A future that sets a flag when dropped and holds nothing on the heap, so that a test may
// also leak it. It completes at its first poll when `ready`, else never.
struct DropMarker {
  using Output = Unit;
  bool* dropped;
  bool ready = false;

  explicit DropMarker(bool* flag, bool ready_at_once = false) : dropped(flag), ready(ready_at_once) {}
  DropMarker(DropMarker&& other) noexcept : dropped(std::exchange(other.dropped, nullptr)), ready(other.ready) {}
  ~DropMarker() {
    if (dropped) *dropped = true;
  }
  Poll<Unit> poll(const Waker&) { return ready ? Poll<Unit>(Unit{}) : std::nullopt; }
};

}  // namespace brix::testing
