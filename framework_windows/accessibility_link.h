#pragma once

#include <memory>

#include "framework_windows/native_window_state.h"
#include "host/a11y/atspi/bridge.h"

namespace brix_windows {

// A framework window as the accessibility bridge reaches it: through its window procedure
// (the root request, and the wake-up that lets it answer queued questions) and its adapter.
class AccessibilityLink final : public host::a11y::WindowLink {
 public:
  explicit AccessibilityLink(const std::shared_ptr<NativeWindowState>& state) : state_(state), hwnd_(state->hwnd) {}

  bool wake() override;
  bool request_root() override;
  bool visit(const std::function<void(host::a11y::Adapter&)>& read) override;
  std::optional<std::pair<int32_t, int32_t>> screen_origin() override;

 private:
  std::weak_ptr<NativeWindowState> state_;
  host::win::WindowHandle hwnd_;
};

}  // namespace brix_windows
