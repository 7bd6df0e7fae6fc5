#pragma once

// Helpers shared by this layer's tests: a window class that records every message its
// windows receive, and a pump that runs the calling thread's loop until a condition holds.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/win/message_loop.h"
#include "host/win/window.h"

namespace host::win::testing {

struct Recorder {
  std::vector<Message> seen;
  // Answers a message instead of the default processing when it returns a value.
  std::function<std::optional<int64_t>(WindowHandle, uint32_t, uint64_t, int64_t)> answer;

  size_t count(uint32_t message) const {
    size_t n = 0;
    for (const Message& m : seen) n += m.message == message;
    return n;
  }
  std::vector<uint32_t> messages() const {
    std::vector<uint32_t> out;
    for (const Message& m : seen) out.push_back(m.message);
    return out;
  }
  std::vector<Message> only(uint32_t message) const {
    std::vector<Message> out;
    for (const Message& m : seen)
      if (m.message == message) out.push_back(m);
    return out;
  }
};

// Registers a new class whose procedure records into the recorder; returns its name.
inline std::string recording_class(std::shared_ptr<Recorder> recorder) {
  static std::atomic<int> next{0};
  std::string name = "RecordingWindow" + std::to_string(next++);
  auto registered = register_class({name, [recorder](WindowHandle w, uint32_t m, uint64_t wp, int64_t lp) {
                                      recorder->seen.push_back(Message{.window = w, .message = m, .wparam = wp, .lparam = lp});
                                      if (recorder->answer)
                                        if (auto v = recorder->answer(w, m, wp, lp)) return *v;
                                      return default_window_proc(w, m, wp, lp);
                                    }});
  (void)registered;
  return name;
}

// Runs the calling thread's loop (dispatching, translating keys) until the condition holds
// or two seconds pass; returns whether it held.
inline bool pump_until(const std::function<bool()>& done) {
  // Generous: a loaded machine under the sanitizers can take seconds for a round trip.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (auto m = peek_message()) {
      translate_message(*m);
      dispatch_message(*m);
      continue;
    }
    wait_message(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace host::win::testing
