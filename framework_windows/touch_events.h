#pragma once

#include <cstdint>
#include <optional>

#include "framework/platform/platform_input.h"
#include "framework_windows/native_window_state.h"

// Touch-screen fingers on a framework window: the pointer messages of touch contacts become
// the framework's touch events, which its gesture recogniser turns into taps and pans.
namespace brix_windows {

// The touch event a pointer message of a touch contact says, with its position in logical
// pixels at `scale`; none for other messages.
std::optional<brix::TouchEvent> touch_event_of(uint32_t message, uint64_t wparam, int64_t lparam, float scale);

// Handles the pointer message when it is a touch contact's; none means it is not one.
std::optional<int64_t> handle_touch_message(NativeWindowState& state, uint32_t message, uint64_t wparam,
                                            int64_t lparam);

}  // namespace brix_windows
