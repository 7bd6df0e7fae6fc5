#pragma once

// What the app does to its own windows, each through an update of the window: a window the
// user closed meanwhile is not found, and the callers go on without it.

#include "framework/platform/window_id.h"

namespace brix {
class App;
}

namespace kivora::ui::glue {

// Brings the window to the front with the keyboard focus; answers whether it still exists.
bool activate_window(brix::App& app, brix::WindowId window);

// Reads the system's appearance into the window and tells its appearance observers, in the
// order they registered. Nothing for a window that is gone.
void refresh_window_appearance(brix::App& app, brix::WindowId window);

// Closes the window when the update ends; answers whether it still existed.
bool close_window(brix::App& app, brix::WindowId window);

}  // namespace kivora::ui::glue
