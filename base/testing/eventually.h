#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace base::testing {

// True once `condition` holds, checked every few milliseconds; false when `limit` passes first.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace base::testing
