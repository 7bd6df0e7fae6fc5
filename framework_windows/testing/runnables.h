#pragma once

#include <utility>

#include "base/source_location.h"
#include "framework/scheduler/future.h"
#include "framework/scheduler/task_cell.h"
#include "framework_windows/dispatcher.h"

namespace brix_windows::testing {

// A runnable that calls the function once when run; its task is detached, so nobody waits
// for it.
template <class F>
brix::Runnable runnable_of(F f) {
  auto [runnable, handle] = brix::spawn_task(brix::poll_fn([f = std::move(f)](const brix::Waker&) mutable {
                                               f();
                                               return brix::Poll<brix::Unit>(brix::Unit{});
                                             }),
                                             [](brix::Runnable) {},
                                             brix::SpawnMetadata{base::SourceLocation::current(), monotonic_now()});
  std::move(handle).detach();
  return std::move(runnable);
}

}  // namespace brix_windows::testing
