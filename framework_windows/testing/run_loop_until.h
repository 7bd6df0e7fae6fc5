#pragma once

#include <chrono>
#include <functional>

#include "framework_windows/keyboard_events.h"
#include "host/win/message_loop.h"

namespace brix_windows::testing {

// Runs the message loop as the platform does, key presses offered to the framework first,
// until `done` or the time is up; answers whether `done` came.
inline bool run_loop_until(const std::function<bool()>& done,
                           std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (auto m = host::win::peek_message()) {
      if (take_key_down(*m)) continue;
      host::win::translate_message(*m);
      host::win::dispatch_message(*m);
      continue;
    }
    host::win::wait_message(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace brix_windows::testing
