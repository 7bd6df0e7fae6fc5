#pragma once

#include <memory>

#include "framework_windows/window_handle_list.h"
#include "host/shell/desktop_settings.h"

namespace brix_windows {

// Follows the desktop's color scheme: each change is posted to every open window as the
// "ImmersiveColorSet" setting change, on which a window reads the system's appearance again
// and tells the framework when it differs. Fails when the session bus cannot be reached.
base::Result<std::unique_ptr<host::shell::DesktopSettingsWatch>> watch_color_scheme(
    std::weak_ptr<WindowHandleList> windows);

}  // namespace brix_windows
