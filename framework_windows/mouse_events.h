#pragma once

#include <cstdint>
#include <optional>

#include "framework/platform/platform_input.h"
#include "framework_windows/native_window_state.h"

// The mouse messages of a framework window: pointer events for the framework, multi-click
// counting, hover, capture, the cursor, and the hit testing that lets an application-drawn
// title bar move, size, maximise, minimise and close the window.
namespace brix_windows {

// The click count of a press at (x, y), physical client pixels: one more than the last
// when the same button comes back soon enough and close enough, else 1.
uint64_t register_click(ClickCounter& counter, brix::MouseButton button, host::win::Point position);

// Handles a mouse message; none means the default processing.
std::optional<int64_t> handle_mouse_message(NativeWindowState& state, uint32_t message, uint64_t wparam,
                                            int64_t lparam);

}  // namespace brix_windows
