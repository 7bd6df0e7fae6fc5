#pragma once

#include <cstdint>
#include <memory>

#include "framework_windows/native_window_state.h"
#include "host/win/types.h"

// The window procedure of the framework's native windows and their private messages.
namespace brix_windows {

// Private messages of a framework window; each carries the platform's validation number as
// wparam. The window tells the platform window of its end and of a keyboard layout change
// (kWindowClosed, kKeyboardLayoutChanged); the frame thread tells it to check its
// visibility (kDrawableChanged).
inline constexpr uint32_t kCursorStyleChanged = 0x400 + 1;  // lparam: the cursor, or 0 for none
inline constexpr uint32_t kForceDraw = 0x400 + 5;
// lparam: the generation of the process's new graphics devices in the window's devices
// handoff, for the renderer to be rebuilt on during the call; 0 only redraws.
inline constexpr uint32_t kDevicesReplaced = 0x400 + 7;
// The timer that keeps tasks and drawing going while the desktop runs a modal loop.
inline constexpr uint64_t kModalLoopTimer = 1;

int64_t window_procedure(host::win::WindowHandle window, uint32_t message, uint64_t wparam, int64_t lparam);

// The state of a framework window, while its WindowsWindow lives.
std::shared_ptr<NativeWindowState> window_state(host::win::WindowHandle window);

// Asks the framework for a frame; answers whether a request-frame callback was there.
bool handle_paint(const std::shared_ptr<NativeWindowState>& state, bool force);

// The modifier keys held now, and whether caps lock is on.
brix::Modifiers current_modifiers();
bool capslock_on();

// Hands an input event to the window's input callback; none when there is no callback.
std::optional<brix::DispatchEventResult> send_input_event(NativeWindowState& state, brix::PlatformInputEvent event);

}  // namespace brix_windows
