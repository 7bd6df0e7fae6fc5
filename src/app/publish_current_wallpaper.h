#pragma once

namespace kivora::app {

struct AppShared;

// Derives the current-wallpaper records from the configuration, the state and the shared
// context and posts them: first the hotspot overlay's, then the widget's. With `with_backdrop`
// they carry the backdrop as it is now (none clears the widget's); without, the widget keeps
// the one it has. Safe from any thread while the caller holds none of the context's locks.
void publish_current_wallpaper(AppShared& shared, bool with_backdrop);

}  // namespace kivora::app
