#pragma once

#include <cstdint>

#include "host/win/types.h"

namespace brix_windows {

// Backdrops the desktop can draw behind a window.
inline constexpr int32_t kSystemBackdropAuto = 0;
inline constexpr int32_t kSystemBackdropTransientWindow = 3;

// Asks the desktop to draw the backdrop `type` behind the window. X11 desktops draw none, so
// the request is kept on the window, where system_backdrop answers it, and the window paints
// its own background. A failure is only logged, as a warning.
void set_system_backdrop(host::win::WindowHandle hwnd, int32_t type);

// The backdrop last asked for the window; automatic when none was.
int32_t system_backdrop(host::win::WindowHandle hwnd);

}  // namespace brix_windows
