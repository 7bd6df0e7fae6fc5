#pragma once

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "framework_windows/frame_request.h"
#include "host/win/types.h"

namespace brix_windows {

// One open native window as the platform and the frame thread know it.
struct WindowHandleEntry {
  WindowHandleEntry(std::shared_ptr<void> frame_state, std::shared_ptr<WindowFrameRequest> request,
                    host::win::WindowHandle window)
      : frame_state(std::move(frame_state)), frame_request(std::move(request)), window(window) {}

  std::shared_ptr<void> frame_state;  // what the native window keeps for its frames
  std::shared_ptr<WindowFrameRequest> frame_request;
  host::win::WindowHandle window;
  std::atomic<bool> drawable{false};  // kept by the frame thread
};

// The open native windows, read by the frame thread and changed on the main thread.
struct WindowHandleList {
  std::shared_mutex lock;
  std::vector<std::unique_ptr<WindowHandleEntry>> entries;

  WindowHandleList() { entries.reserve(4); }

  void append(std::unique_ptr<WindowHandleEntry> entry) {
    std::unique_lock guard(lock);
    entries.push_back(std::move(entry));
  }
  // Keeps the order of the others; an unknown window changes nothing.
  void remove(host::win::WindowHandle window) {
    std::unique_lock guard(lock);
    std::erase_if(entries, [&](const auto& entry) { return entry->window == window; });
  }
};

}  // namespace brix_windows
