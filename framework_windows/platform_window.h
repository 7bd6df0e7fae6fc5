#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/result.h"
#include "framework/scheduler/queue.h"
#include "framework_windows/platform_state.h"
#include "framework_windows/window_handle_list.h"
#include "host/win/types.h"

// The hidden platform window: it hears the system's broadcasts (session end, display
// changes) and the private messages through which other threads and the native windows
// wake the main thread. Messages that would call into the App while it is inside an update
// wait in a queue of the main thread and are replayed, in order, once it is free.
namespace brix_windows {

inline constexpr const char* kPlatformWindowClass = "BrixFast::PlatformWindow";

// Private messages of the platform window; each carries the validation number as wparam.
inline constexpr uint32_t kWindowClosed = 0x400 + 2;  // lparam: the window
inline constexpr uint32_t kDockAction = 0x400 + 4;    // lparam: index of the action
inline constexpr uint32_t kKeyboardLayoutChanged = 0x400 + 6;
inline constexpr uint32_t kDevicesRecreated = 0x400 + 7;
inline constexpr uint32_t kDisplaysChanged = 0x400 + 10;
// The platform window's timer that replays deferred messages.
inline constexpr uint64_t kDeferredEventsTimer = 1;

// What the platform hands its platform window at creation; the creation message builds the
// dispatcher and the platform state from it.
struct PlatformWindowCreateParams {
  std::optional<brix::MainThreadSender> sender;
  std::optional<brix::MainThreadReceiver> receiver;
  std::weak_ptr<WindowHandleList> windows;
  uint64_t validation_number = 0;
  WindowsDispatcher::Clock clock;
  std::shared_ptr<WindowsPlatformState> state;  // left here by the creation message
  std::optional<base::Error> failure;
  bool ran = false;
};

// Registers the class (once per process) and creates the window.
base::Result<host::win::WindowHandle> create_platform_window(PlatformWindowCreateParams& params);

// Replays the deferred private messages while the App is free; stops the replay timer once
// none is left.
void drain_deferred_events(WindowsPlatformState& state, host::win::WindowHandle platform_window);

}  // namespace brix_windows
