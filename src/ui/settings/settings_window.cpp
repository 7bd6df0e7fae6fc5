/*
 * Opens the settings window, or brings the open one forward, and cleans up when the user closes
 * it. The UI store keeps the handle of the open window, so open_settings_window consults it first
 * and records a new handle only once the window exists. Building the window's content registers
 * the close handler and then creates the view. The close handler clears the record again, so the
 * next call opens a new window.
 */
#include "src/ui/settings/settings_window.h"

#include <string>
#include <utility>

#include "base/log.h"
#include "framework/app/app.h"
#include "framework/app/async_context.h"
#include "framework/app/context.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework/window/window_placement.h"
#include "kit/window/open_window.h"
#include "src/app/app_shared.h"
#include "src/app/ui_snapshot.h"
#include "src/core/i18n/translate.h"
#include "src/service/update/update_loop.h"
#include "src/service/update/update_shared.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/state/store_updates.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/theme/apply_theme.h"
#include "src/ui/types/load_thumbnail.h"

namespace kivora::ui::settings {
namespace {

constexpr const char* kLogTarget = "kivora::ui::settings";
constexpr brix::Size<brix::Pixels> kWindowSize{brix::Pixels(860), brix::Pixels(640)};
constexpr brix::Size<brix::Pixels> kMinimumSize{brix::Pixels(520), brix::Pixels(440)};

// The user asks the window to close: the store forgets it, the thumbnails its pages showed are
// released (the widget reads again what it needs), and an update that waited for the window
// installs now. The close always goes ahead.
void close_settings_window(brix::App& app, const SettingsUpdater& updater) {
  state::forget_settings_window(app);
  types::clear_thumbnails();
  if (!updater.shared || !update::is_update_pending(*updater.shared)) return;
  // The install runs as its own foreground task, not inside the window's close callback. The task
  // holds a copy of the updater, which keeps both objects alive until it has run, and it is ready
  // on its first poll, so it installs once.
  app.foreground_executor()
      .spawn(brix::poll_fn([updater](const brix::Waker&) {
        update::apply_and_restart(*updater.shared, *updater.ui);
        return brix::Poll<brix::Unit>(brix::Unit{});
      }))
      .detach();
}

// Runs once, inside the window's creation: the close handler, then the view and its root.
brix::AnyView build_settings_root(brix::Window& window, brix::App& app, const brix::Entity<state::UiStore>& store,
                                  std::shared_ptr<app::AppShared> shared, SettingsPage page, SettingsUpdater updater) {
  // The close callback outlives this function, so it captures an async context and a copy of the
  // updater instead of the window and app references.
  brix::AsyncWindowContext async(window.id(), app.to_async());
  window.platform_window().on_should_close([async, updater]() mutable {
    // A quitting or released App, or a window already gone, closes without the handler.
    (void)async.update_window([&](brix::AnyView, brix::Window&, brix::App& a) { close_settings_window(a, updater); });
    return true;
  });
  brix::Entity<SettingsView> view = app.new_entity<SettingsView>([&](brix::Context<SettingsView>& cx) {
    SettingsView made = settings_view_new(store, std::move(shared), page, window, cx);
    made.updater = updater;
    return made;
  });
  // Deferred because the window gets its root view only when this function returns.
  window.defer([](brix::Window& w, brix::App& a) { w.appearance_changed(a); }, app);
  return brix::AnyView::of(std::move(view));
}

}  // namespace

bool settings_window_open(brix::App& app) {
  const state::UiStoreHandle* handle = state::UiStoreHandle::lookup(app);
  return handle && app.read_entity(handle->store).settings_window.has_value();
}

void open_settings_window(std::shared_ptr<app::AppShared> shared, std::optional<SettingsPage> page,
                          const SettingsUpdater& updater, brix::App& app) {
  const state::UiStoreHandle* handle = state::UiStoreHandle::lookup(app);
  if (!handle) return;
  const brix::Entity<state::UiStore> store = handle->store;
  if (std::optional<brix::AnyWindowHandle> open = app.read_entity(store).settings_window) {
    // With no page asked for, the open window keeps the page it shows. If the update below fails,
    // the recorded window is gone: its handle is forgotten and a new window opens, with the page
    // given to it directly.
    if (page) state::request_settings_page(app, static_cast<uint8_t>(*page));
    if (app.update_window(open->id, [](brix::AnyView, brix::Window& window, brix::App&) { window.activate_window(); }))
      return;
    state::forget_settings_window(app);
  }
  // The config lock lasts only for this statement, so it is released before the theme and snapshot
  // calls. shared must not be null once a window has to be opened.
  const uint8_t language = static_cast<uint8_t>(shared->config.lock()->language);
  apply_theme(language, app);
  app::publish_ui_snapshot(*shared);

  brix_kit::WindowOptions options;
  options.title = std::string(i18n::tr(language, "kivora settings"));
  options.bounds = brix::WindowBounds::windowed(brix::centered_bounds(std::nullopt, kWindowSize, app));
  options.min_size = kMinimumSize;
  // The builder runs during this call, so it can refer to the local store; it has its own copy of
  // shared, which it moves into the view. No page means Designers.
  base::Result<brix::AnyWindowHandle> opened =
      brix_kit::open_window(app, std::move(options),
                            [&store, shared, page = page.value_or(SettingsPage::Designers), updater](
                                brix::Window& window, brix::App& a) mutable {
                              return build_settings_root(window, a, store, std::move(shared), page, updater);
                            });
  // A failed open records nothing, so settings_window_open stays false and the next call tries
  // again.
  if (!opened) {
    LOG_ERROR(kLogTarget, "open settings window: {}", opened.error().to_string());
    return;
  }
  state::remember_settings_window(app, *opened);
}

}  // namespace kivora::ui::settings
