#pragma once

#include <memory>

#include "base/result.h"
#include "host/win/types.h"

namespace host::gpu {
class PresentTarget;
}

namespace brix_windows {

// Where a renderer of the native window presents: its X window, or memory for a window
// without a native surface (headless).
base::Result<std::shared_ptr<host::gpu::PresentTarget>> window_present_target(host::win::WindowHandle hwnd);

}  // namespace brix_windows
