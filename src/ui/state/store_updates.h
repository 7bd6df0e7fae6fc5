#pragma once

// How the UI store's fields change, on the UI thread: the coordinator's posts over the UI
// bridge, and the widget's and the settings window's own updates. Each finds the store through
// its App global and does nothing (the posted record dropped) while none is registered.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "src/ui/state/ui_store.h"

namespace kivora::ui::state {

// The coordinator's posts. Each stores the record and notifies the store's readers; the two
// that carry a language then apply it and the theme, once the store's update has ended.
// A wallpaper record keeps the stored backdrop unless it carries a backdrop decision, and
// counts as activity.
void take_current_wallpaper(brix::App& app, app::CurrentWallpaperView view);
// The snapshot's autostart flag is read before it is posted here.
void take_snapshot(brix::App& app, app::UiSnapshot snapshot);
void take_account_view(brix::App& app, app::AccountView view);
void take_update_status(brix::App& app, update::UpdateStatus status);

// The widget's measurements, stored only when they move by more than half a pixel and
// without notifying anyone, so that a measurement never causes a frame by itself.
// The bottom bar spans its rows from the first row's top to the last row's bottom.
void measure_bottom_bar(brix::App& app, float first_row_top, float last_row_bottom);
// The story panel's first child is this tall.
void measure_story_panel(brix::App& app, float first_child_height);

// A dot's hover starts or ends; an end forgets the dot only while it is still the hovered one.
void set_dot_hovered(brix::App& app, size_t dot, bool hovered);
// The pointer left the dots strip.
void leave_dots_strip(brix::App& app);
// The pointer is over the widget window or left it; leaving also forgets the hovered dot.
void set_widget_hovered(brix::App& app, bool hovered);

// The widget host's findings. The accent palette notifies only when it changed.
void store_accent_palette(brix::App& app, const platform::AccentPalette& palette);
// The widget window's origin on the backdrop, in logical pixels.
void store_backdrop_origin(brix::App& app, float x, float y);
// The widget window just opened, or is found gone: nothing shown changes, so neither notifies.
void remember_widget_window(brix::App& app, brix::AnyWindowHandle window);
void forget_widget_window(brix::App& app);
// The widget window was closed: its window, hover and hovered dot are forgotten.
void reset_widget_state(brix::App& app);

// The settings window opened, or is found gone or closed: nothing shown changes.
void remember_settings_window(brix::App& app, brix::AnyWindowHandle window);
void forget_settings_window(brix::App& app);
// The settings window shows this page next.
void request_settings_page(brix::App& app, uint8_t page);
// The page asked for, once: the request is forgotten. None when no page was asked for.
std::optional<uint8_t> take_settings_page(UiStore& store);

}  // namespace kivora::ui::state
