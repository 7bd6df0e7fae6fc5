#pragma once

// The desktop widget's window: opened and closed as the show-widget setting says, its root the
// WidgetView over the UI store. The store names the window while it is open.

#include <memory>

namespace brix {
class App;
}

namespace kivora::app {
struct AppShared;
}

namespace kivora::widget_host {

// Opens the widget window unless the store names one, or closes the one it names; nothing
// while no store is registered. A window that cannot be opened is logged and the store keeps
// none, so that a later call tries again. Closing forgets the widget's hover and tells the
// coordinator the pointer is no longer over it.
void set_widget_visible(std::shared_ptr<app::AppShared> shared, bool visible, brix::App& app);

}  // namespace kivora::widget_host
