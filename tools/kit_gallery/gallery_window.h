#pragma once

#include "base/result.h"
#include "framework/platform/window_id.h"

namespace brix {
class App;
}

namespace kit_gallery {

// Opens the gallery as a kit window: its title bar, then every control, working (switches
// flip, the collapsible opens and closes), in a scrolling column.
base::Result<brix::AnyWindowHandle> open_gallery_window(brix::App& app);
// Runs the gallery window on the X display until it is closed.
base::Result<void> run_gallery_window();

}  // namespace kit_gallery
