#pragma once

#include <memory>

#include "base/result.h"
#include "host/win/window.h"

namespace brix_windows {

// The program's own icon (its icon resource 1), which every window of the platform shows.
base::Result<std::shared_ptr<const host::win::WindowIcon>> load_app_icon();

}  // namespace brix_windows
