#pragma once

// The desktop host's news for the hotspot cards: each a closure over the UI bridge that runs
// after the host's tick, on the UI thread. Nothing is queued before the bridge starts; a post
// that cannot be delivered is dropped.

#include "src/desktop/platform/accent.h"
#include "src/ui/widget/desktop_placement.h"

namespace kivora::ui_bridge {

bool post_hotspot_region(ui::widget::WidgetRegionNotice notice);
bool post_hotspot_accent(platform::Rgb dark_accent, platform::Rgb light_accent);
bool post_hotspot_dark_mode(bool dark);

}  // namespace kivora::ui_bridge
