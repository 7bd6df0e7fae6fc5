#pragma once

#include <cstdint>

#include "base/result.h"
#include "host/win/types.h"

// Input fed to a window as if the window system had reported it. Headless windows get
// their input only this way; under X11 it bypasses the server. Any thread.
namespace host::win {

enum class MouseButton : uint8_t { left, middle, right, back, forward };

base::Result<void> inject_mouse_move(WindowHandle window, Point client);
base::Result<void> inject_mouse_button(WindowHandle window, MouseButton button, bool down, Point client);
// One notch is 120; positive turns away from the user (or to the right when horizontal).
base::Result<void> inject_wheel(WindowHandle window, int delta, bool horizontal, Point client);
base::Result<void> inject_mouse_leave(WindowHandle window);
// Presses or releases the key of the current layout that gives the virtual key.
base::Result<void> inject_key(WindowHandle window, uint32_t virtual_key, bool down);
base::Result<void> inject_focus(WindowHandle window, bool focused);
base::Result<void> inject_close(WindowHandle window);
// The window system moved or resized the window (client area, screen coordinates).
base::Result<void> inject_geometry(WindowHandle window, Rect bounds);

}  // namespace host::win
