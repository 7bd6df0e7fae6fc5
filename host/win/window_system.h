#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "host/win/monitors.h"

namespace host::win {

// What backs native windows: an X server, or nothing (offscreen windows whose input comes
// from synthetic events).
enum class WindowSystem : uint8_t { headless, x11 };

// Chosen on first use: X11 when $DISPLAY names a server that accepts the connection,
// else headless.
WindowSystem window_system();

// Switches the window system; allowed only while no window with a native surface exists
// (tests use it). X11 fails when no server can be reached.
base::Result<void> use_window_system(WindowSystem system);

// The monitors a headless window system reports (none unless set).
void set_headless_monitors(std::vector<Monitor> list);

// The desktop's dots per inch under a headless window system (96 unless set); a change is
// announced to every top-level window.
void set_headless_dpi(uint32_t dpi);

// The environment variable that fixes the desktop's dots per inch whatever the window system
// says (tests use it); a value outside 1-10000 is ignored.
inline constexpr const char* kDpiOverrideVariable = "KIVORA_DPI";

}  // namespace host::win
