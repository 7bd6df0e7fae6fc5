#pragma once

#include <memory>
#include <optional>
#include <variant>

#include "base/result.h"
#include "framework_windows/native_window_state.h"
#include "framework_windows/window.h"

namespace brix_windows {

// What creation hands the window procedure's creation message, and the slot in which that
// message leaves its result: nothing (it did not run), the state or an error.
struct NativeWindowCreationContext {
  host::win::WindowHandle modal_owner{};
  std::variant<std::monostate, std::shared_ptr<NativeWindowState>, base::Error> result;
  const WindowCreationInfo* info = nullptr;
  brix::AnyWindowHandle framework_handle{};
  std::optional<WindowsDisplay> display;
  bool hide_title_bar = false;
  uint8_t role = kNormalRole;
  bool is_movable = true;
  bool is_resizable = true;
  bool is_minimizable = true;
  std::optional<brix::Size<brix::Pixels>> min_size;
  bool transparent = false;
  SystemAppearance appearance = SystemAppearance::Light;
};

}  // namespace brix_windows
