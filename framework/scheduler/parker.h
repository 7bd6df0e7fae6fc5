#pragma once

#include <memory>
#include <optional>

#include "framework/scheduler/time.h"
#include "framework/scheduler/waker.h"

namespace brix {

// Blocks one thread until it is woken. A wake that comes while the thread is not parked is
// remembered, so the next park returns at once.
class Parker {
 public:
  Parker();

  // Returns when woken.
  void park();
  // Returns true when woken, false when the time ran out first.
  bool park_timeout(Duration timeout);
  // Takes a remembered wake without blocking.
  bool consume_wake();

  // Wakes the parked thread, from any thread.
  Waker waker() const;

 private:
  struct Inner;
  std::shared_ptr<Inner> inner_;
};

}  // namespace brix
