#include "framework/app/app_menu.h"

#include <fmt/format.h>

#include "base/log.h"
#include "framework/app/app.h"
#include "framework/window/window.h"

namespace brix {

void AppMenu::route_to_window(App& app, const Action& action) {
  if (std::optional<AnyWindowHandle> active = app.platform().active_window()) {
    base::Result<void> routed = app.update_window(active->id, [&action](AnyView, Window& window, App& app) {
      window.defer_with_focus(action.boxed_clone(), app);
    });
    if (!routed) {
      LOG_ERROR("brix::app", "{}",
                std::move(routed)
                    .error()
                    .context(fmt::format("dispatching menu action {} to window {}", action.name(), active->id))
                    .to_string());
    }
    return;
  }
  dispatch_action(app.global_action_listeners(), action, app);
}

bool AppMenu::validate_action(App& app, const Action& action) {
  if (std::optional<AnyWindowHandle> active = app.platform().active_window()) {
    base::Result<bool> available = app.update_window(
        active->id, [&action](AnyView, Window& window, App&) { return window.is_action_available(action); });
    if (available && *available) return true;
  }
  return app.global_action_listeners().contains(action.type_id());
}

void AppMenu::before_menu_opens(App& app) {
  for (WindowId id : app.window_ids()) {
    base::Result<void> ignored =
        app.update_window(id, [](AnyView, Window& window, App& app) { window.clear_pending_keystrokes(app); });
    (void)ignored;
  }
}

}  // namespace brix
