#pragma once

#include <cstdint>
#include <optional>

#include "framework_windows/native_window_state.h"
#include "host/win/types.h"

// The input method's messages of a framework window: a composition places the input
// method's windows at the caret, and composed and committed text reach the input handler.
namespace brix_windows {

// Puts the input method's composition and candidate windows at the point (client pixels).
void set_ime_position(host::win::WindowHandle window, int32_t x, int32_t y);
// The same for the caret's bounds (logical pixels): at its left edge, halfway down.
void place_ime_at_caret(host::win::WindowHandle window, brix::Bounds<brix::Pixels> caret, float scale);

// The answer of an input-method message; none for the default processing or another message.
std::optional<int64_t> handle_ime_message(NativeWindowState& state, uint32_t message, uint64_t wparam, int64_t lparam);

}  // namespace brix_windows
