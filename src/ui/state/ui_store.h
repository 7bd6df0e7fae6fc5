#pragma once

// The UI store: the one entity the app's views read. It keeps what the coordinator last
// posted for the windows (the current wallpaper, the view data, the account view, the update
// status) and the few values only the UI produces. The configuration is not kept here: it
// stays in the shared context, and the settings change it through the store's setters
// (setters.h), whose effect comes back as new view data.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "framework/app/entity_handle.h"
#include "framework/platform/window_id.h"
#include "src/app/account_view.h"
#include "src/app/current_wallpaper_view.h"
#include "src/app/ui_snapshot.h"
#include "src/service/update/update_status.h"

namespace brix {
class App;
}

namespace kivora::app {
struct AppShared;
}

namespace kivora::ui::state {

// What came with the last backdrop: whether there was one, and its size in pixels.
struct BackdropGeometry {
  bool present = false;
  uint32_t width = 0;
  uint32_t height = 0;

  friend bool operator==(const BackdropGeometry&, const BackdropGeometry&) = default;
};

inline constexpr uint8_t kNoSettingsPage = 255;

struct UiStore {
  // Replaced whole by every post of the current wallpaper; its backdrop is moved out into
  // `backdrop`.
  app::CurrentWallpaperView widget;
  std::optional<size_t> hovered_dot;
  app::UiSnapshot snapshot;
  app::AccountView account;
  update::UpdateStatus update;
  std::optional<app::BackdropImage> backdrop;
  BackdropGeometry backdrop_geometry;
  // The widget window's origin on the backdrop, in logical pixels.
  std::array<float, 2> backdrop_origin{0, 0};
  std::optional<brix::AnyWindowHandle> widget_window;
  float bottom_bar_height = 92.0f;
  float widget_height = 320.0f;
  bool widget_hovered = false;
  // 0 light, 1 dark, 2 the system's choice.
  uint8_t theme_mode = 2;
  uint8_t pending_settings_page = kNoSettingsPage;
  // The open settings window; none while it is closed.
  std::optional<brix::AnyWindowHandle> settings_window;
  std::shared_ptr<app::AppShared> shared;
};

// The App global through which code outside the views reaches the store.
struct UiStoreHandle {
  brix::Entity<UiStore> store;

  // None before the launch registered the store.
  static const UiStoreHandle* lookup(brix::App& app);
};

// Creates the store from the live configuration and registers it as the App global: the
// view data already carries the settings the controls show and the autostart flag, the
// widget's record the configured language and the system's accent palette.
brix::Entity<UiStore> create_ui_store(brix::App& app, std::shared_ptr<app::AppShared> shared);

}  // namespace kivora::ui::state
