#include "src/ui/glue/window_updates.h"

#include "framework/app/app.h"
#include "framework/window/window.h"

namespace kivora::ui::glue {

bool activate_window(brix::App& app, brix::WindowId window) {
  return app.update_window(window, [](brix::AnyView, brix::Window& w, brix::App&) { w.activate_window(); }).ok();
}

void refresh_window_appearance(brix::App& app, brix::WindowId window) {
  // A window closed before its deferred refresh came has no appearance left to show.
  (void)app.update_window(window, [](brix::AnyView, brix::Window& w, brix::App& app) { w.appearance_changed(app); });
}

bool close_window(brix::App& app, brix::WindowId window) {
  return app.update_window(window, [](brix::AnyView, brix::Window& w, brix::App&) { w.remove(); }).ok();
}

}  // namespace kivora::ui::glue
