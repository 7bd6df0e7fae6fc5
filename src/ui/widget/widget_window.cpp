/*
 * Brings the widget's window in line with a wanted visibility. The handle kept in the UI store is
 * the only record of whether the window is open, so a call that asks for the present state does
 * nothing. Opening builds the view over the store and writes the handle there; closing removes the
 * window, resets the widget's state in the store, and then reports to the hotspots and to the
 * command channel.
 */
#include "src/ui/widget/widget_window.h"

#include <utility>

#include "base/log.h"
#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "src/app/app_command.h"
#include "src/app/app_shared.h"
#include "src/app/ui_bridge/ui_posts.h"
#include "src/ui/hotspots/hotspot_posts.h"
#include "src/ui/state/store_updates.h"
#include "src/ui/widget/widget_view.h"

namespace kivora::widget_host {
namespace {

constexpr const char* kWidgetHostLog = "kivora::widget_host";

brix::WindowParams widget_window_params() {
  brix::WindowParams params;
  // The desktop host moves it into the work area at once.
  params.bounds =
      brix::WindowBounds::windowed({{brix::Pixels(120), brix::Pixels(120)},
                                    {brix::Pixels(ui::widget::kWidgetWidth), brix::Pixels(ui::widget::kWidgetHeight)}});
  // About 30 frames a second when inactive or saving power, and about 60 under pressure: one
  // second divided by 33,333,333 ns and by 16,666,667 ns.
  params.inactive_frame_interval = brix::Duration::from_nanos(33'333'333);
  params.power_saving_frame_interval = brix::Duration::from_nanos(33'333'333);
  params.pressure_frame_interval = brix::Duration::from_nanos(16'666'667);
  // Not used by the window system for a pop-up; the desktop host keeps the window in place.
  params.movable = false;
  params.resizable = false;
  params.minimizable = false;
  // The widget appears without taking the keyboard focus from the program in use.
  params.focus = false;
  params.kind = brix::WindowKind::PopUp;
  params.transparent = true;
  return params;
}

void open_widget_window(const brix::Entity<ui::state::UiStore>& store, std::shared_ptr<app::AppShared> shared,
                        brix::App& app) {
  base::Result<brix::AnyWindowHandle> opened =
      app.open_window<ui::widget::WidgetView>(widget_window_params(), [&](brix::Window&, brix::App& app) {
        return app.new_entity<ui::widget::WidgetView>([&](brix::Context<ui::widget::WidgetView>& context) {
          // The parameter is moved from here, so the callback below takes its pointer from
          // view.shared. It captures that pointer and not the view, which is still to be returned
          // from this function.
          ui::widget::WidgetView view(store, std::move(shared), context);
          // Posted, as the tray's "Settings…" is: the window opens after the click's update.
          view.open_settings = [shared = view.shared](brix::App&) { ui_bridge::post_open_settings(shared); };
          return view;
        });
      });
  if (!opened) {
    LOG_ERROR(kWidgetHostLog, "open desktop widget window: {}", opened.error().to_string());
    return;
  }
  // Reached only after a successful opening; from here on set_widget_visible sees the window as
  // open.
  ui::state::remember_widget_window(app, *opened);
}

void close_widget_window(const brix::AnyWindowHandle& window, const std::shared_ptr<app::AppShared>& shared,
                         brix::App& app) {
  // A window the framework no longer has needs no closing; the store is cleared all the same.
  base::Result<std::optional<uint64_t>> native =
      app.update_window(window.id, [](brix::AnyView, brix::Window& window, brix::App&) {
        window.remove();
        return window.platform_window().native_handle();
      });
  ui::state::reset_widget_state(app);
  // Two things can be absent: the update's result, when the window was already gone, and the
  // native handle inside it. Both cases post an empty handle.
  ui_bridge::post_hotspot_region({false, native ? *native : std::nullopt, std::nullopt, std::nullopt});
  // Without an AppShared there is no channel to send on, and the window is closed all the same.
  if (shared) shared->commands.send(app::AppCommand{app::command::WidgetExpanded{false}});
}

}  // namespace

void set_widget_visible(std::shared_ptr<app::AppShared> shared, bool visible, brix::App& app) {
  const ui::state::UiStoreHandle* handle = ui::state::UiStoreHandle::lookup(app);
  if (handle == nullptr) return;
  const brix::Entity<ui::state::UiStore> store = handle->store;
  // A copy, not a reference into the store: closing resets the store's own handle while this one
  // is still passed around.
  const std::optional<brix::AnyWindowHandle> named = app.read_entity(store).widget_window;
  // The two conditions exclude each other, so moving shared here cannot leave the closing branch
  // with an empty pointer.
  if (visible && !named) open_widget_window(store, std::move(shared), app);
  if (!visible && named) close_widget_window(*named, shared, app);
}

}  // namespace kivora::widget_host
