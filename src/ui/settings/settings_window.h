#pragma once

// The settings window: at most one at a time. Every road that shows the settings (the
// launch, the tray, a second start of the program) opens it here, or brings the open one to
// the front; the store remembers it while it is open. Closing it forgets it, and installs an
// update that waited for it.

#include <memory>
#include <optional>

#include "src/ui/settings/settings_page.h"
#include "src/ui/settings/settings_updater.h"

namespace brix {
class App;
}

namespace kivora::app {
struct AppShared;
}

namespace kivora::ui::settings {

// Opens the window on the page (the Designers page without one), or brings the open window
// to the front and, with a page, shows that page. Nothing before the UI store exists; a
// window that cannot open is logged. On the UI thread, outside any update of the store.
void open_settings_window(std::shared_ptr<app::AppShared> shared, std::optional<SettingsPage> page,
                          const SettingsUpdater& updater, brix::App& app);

// Whether the store remembers an open settings window.
bool settings_window_open(brix::App& app);

}  // namespace kivora::ui::settings
