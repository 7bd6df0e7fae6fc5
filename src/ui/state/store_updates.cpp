/*
 * Writes the coordinator's records, the widget's measurements and the pointer and window changes
 * into the UiStore that the app's global handle names. Apart from take_settings_page, which gets
 * the store from its caller, the functions go through update_store: it finds the handle, then runs
 * a lambda inside the framework's update of that entity. The lambda calls notify() where readers
 * must see the change and leaves it out for measurements and window handles. The two records with
 * a language apply the theme after that update has returned.
 */
#include "src/ui/state/store_updates.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/app/app.h"
#include "src/desktop/idle/activity.h"
#include "src/ui/theme/apply_theme.h"

namespace kivora::ui::state {
namespace {

constexpr float kBarPadding = 14.0f;
constexpr float kMinBarHeight = 68.0f;
constexpr float kMaxBarHeight = 140.0f;
constexpr float kMinStoryHeight = 64.0f;
constexpr float kStoryPadding = 8.0f;
constexpr float kMaxWidgetHeight = 480.0f;
// Measurements closer than this to the stored value are layout noise.
constexpr float kMeasureSlack = 0.5f;

// Runs `change(UiStore&, Context&)` on the registered store; nothing without one.
template <class F>
void update_store(brix::App& app, F&& change) {
  const UiStoreHandle* handle = UiStoreHandle::lookup(app);
  if (!handle) return;
  // Copied out of the global, so the update does not depend on the handle's pointer staying valid.
  const brix::Entity<UiStore> store = handle->store;
  app.update_entity(store, std::forward<F>(change));
}

bool moved(float stored, float measured) { return std::fabs(measured - stored) > kMeasureSlack; }

}  // namespace

void take_current_wallpaper(brix::App& app, app::CurrentWallpaperView view) {
  // update_store would skip the record by itself, but apply_theme below would still run without a
  // store.
  if (!UiStoreHandle::lookup(app)) return;
  const uint8_t language = static_cast<uint8_t>(view.language);
  update_store(app, [&](UiStore& store, brix::Context<UiStore>& context) {
    // With the flag set, an empty image clears the stored backdrop; without it, image and geometry
    // both stay.
    if (view.backdrop_replace) {
      store.backdrop = std::move(view.backdrop_image);
      store.backdrop_geometry = {view.backdrop_present, view.backdrop_width, view.backdrop_height};
    }
    // Moving from an optional leaves it holding a value, so it is emptied here before the record
    // becomes store.widget.
    view.backdrop_image.reset();
    store.widget = std::move(view);
    idle::touch();
    context.notify();
  });
  apply_theme(language, app);
}

void take_snapshot(brix::App& app, app::UiSnapshot snapshot) {
  if (!UiStoreHandle::lookup(app)) return;
  const uint8_t language = snapshot.language;
  update_store(app, [&](UiStore& store, brix::Context<UiStore>& context) {
    store.snapshot = std::move(snapshot);
    context.notify();
  });
  apply_theme(language, app);
}

void take_account_view(brix::App& app, app::AccountView view) {
  update_store(app, [&](UiStore& store, brix::Context<UiStore>& context) {
    store.account = std::move(view);
    context.notify();
  });
}

void take_update_status(brix::App& app, update::UpdateStatus status) {
  update_store(app, [&](UiStore& store, brix::Context<UiStore>& context) {
    store.update = std::move(status);
    context.notify();
  });
}

void measure_bottom_bar(brix::App& app, float first_row_top, float last_row_bottom) {
  const float candidate = last_row_bottom - first_row_top + kBarPadding;
  update_store(app, [&](UiStore& store, brix::Context<UiStore>&) {
    // The comparison uses the value before the limits: rows spanning 26 give 40, stored as 68, and
    // the same measurement later stores 68 again.
    if (moved(store.bottom_bar_height, candidate)) {
      store.bottom_bar_height = std::clamp(candidate, kMinBarHeight, kMaxBarHeight);
    }
  });
}

void measure_story_panel(brix::App& app, float first_child_height) {
  update_store(app, [&](UiStore& store, brix::Context<UiStore>&) {
    const float bar = store.bottom_bar_height;
    // The stored bar is part of the height, so a changed bar shows only at the next measurement of
    // the panel. With a bar of 94, a child of 100 gives 202 and one of 10 gives 64 + 94 = 158.
    const float candidate =
        std::min(std::max(kMinStoryHeight + bar, first_child_height + kStoryPadding + bar), kMaxWidgetHeight);
    if (moved(store.widget_height, candidate)) store.widget_height = candidate;
  });
}

void set_dot_hovered(brix::App& app, size_t dot, bool hovered) {
  update_store(app, [&](UiStore& store, brix::Context<UiStore>& context) {
    // When the pointer goes from dot 2 to dot 3, the start for 3 may come before the end for 2,
    // which must not clear 3.
    if (hovered) {
      store.hovered_dot = dot;
    } else if (store.hovered_dot == dot) {
      store.hovered_dot.reset();
    }
    context.notify();
  });
}

void leave_dots_strip(brix::App& app) {
  update_store(app, [&](UiStore& store, brix::Context<UiStore>& context) {
    if (!store.hovered_dot) return;
    store.hovered_dot.reset();
    context.notify();
  });
}

void set_widget_hovered(brix::App& app, bool hovered) {
  update_store(app, [&](UiStore& store, brix::Context<UiStore>& context) {
    store.widget_hovered = hovered;
    if (!hovered) store.hovered_dot.reset();
    context.notify();
  });
}

void store_accent_palette(brix::App& app, const platform::AccentPalette& palette) {
  update_store(app, [&](UiStore& store, brix::Context<UiStore>& context) {
    // The palette lives in the widget record, so the next take_current_wallpaper replaces it with
    // the one its record carries.
    if (store.widget.accent == palette) return;
    store.widget.accent = palette;
    context.notify();
  });
}

void store_backdrop_origin(brix::App& app, float x, float y) {
  update_store(app, [&](UiStore& store, brix::Context<UiStore>& context) {
    store.backdrop_origin = {x, y};
    context.notify();
  });
}

void remember_widget_window(brix::App& app, brix::AnyWindowHandle window) {
  update_store(app, [&](UiStore& store, brix::Context<UiStore>&) { store.widget_window = window; });
}

void forget_widget_window(brix::App& app) {
  update_store(app, [&](UiStore& store, brix::Context<UiStore>&) { store.widget_window.reset(); });
}

void reset_widget_state(brix::App& app) {
  update_store(app, [&](UiStore& store, brix::Context<UiStore>& context) {
    store.widget_window.reset();
    store.widget_hovered = false;
    store.hovered_dot.reset();
    context.notify();
  });
}

void remember_settings_window(brix::App& app, brix::AnyWindowHandle window) {
  update_store(app, [&](UiStore& store, brix::Context<UiStore>&) { store.settings_window = window; });
}

void forget_settings_window(brix::App& app) {
  update_store(app, [&](UiStore& store, brix::Context<UiStore>&) { store.settings_window.reset(); });
}

void request_settings_page(brix::App& app, uint8_t page) {
  update_store(app, [&](UiStore& store, brix::Context<UiStore>& context) {
    store.pending_settings_page = page;
    context.notify();
  });
}

// Takes the store itself so that it can run inside the store's own update, where a second update
// would end the process.
std::optional<uint8_t> take_settings_page(UiStore& store) {
  const uint8_t page = std::exchange(store.pending_settings_page, kNoSettingsPage);
  if (page == kNoSettingsPage) return std::nullopt;
  return page;
}

}  // namespace kivora::ui::state
