#pragma once

// The settings' setters: what the settings controls and the tray's switches call, on the UI
// thread. Each clamps or maps its value, saves config.json and tells the coordinator what to
// redo (config_change.h); what the views show of the change comes back with the next view
// data. A failed save is logged by the save and the setter goes on.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace brix {
class App;
}

namespace kivora::app {
struct AppShared;
}

namespace kivora::ui::state {

// The numeric settings, clamped into their ranges (a value below the range, zero and negative
// ones included, becomes its lower end).
void set_refresh_minutes(app::AppShared& shared, int32_t minutes);
void set_concurrency(app::AppShared& shared, int32_t downloads);
void set_rotate_minutes(app::AppShared& shared, int32_t minutes);
void set_news_hours(app::AppShared& shared, int32_t hours);
void set_hotspot_seconds(app::AppShared& shared, int32_t seconds);

// The drop-downs' choices, by the index of the item chosen: an index past the items stores
// the first. Nothing without an index or without the shared context.
// The language applies to the theme first, then is saved; the account view and the tray's
// menu follow it.
void on_language_select(const std::shared_ptr<app::AppShared>& shared, std::optional<size_t> index, brix::App& app);
void on_strategy_select(const std::shared_ptr<app::AppShared>& shared, std::optional<size_t> index);
void on_source_memory_select(const std::shared_ptr<app::AppShared>& shared, std::optional<size_t> index);
void on_hotspot_mode_select(const std::shared_ptr<app::AppShared>& shared, std::optional<size_t> index);

// The two switches the tray's menu shows too: its model is rebuilt and posted.
void set_show_widget(app::AppShared& shared, bool shown);
void set_show_hotspots(app::AppShared& shared, bool shown);

// Switching the usage report off also clears what was counted and saves state.json.
void set_send_telemetry(app::AppShared& shared, bool send);

// The two only-modes exclude each other: whichever is turned on turns the other off.
// Rotating imported feeds only stays off while no feed is imported.
void set_custom_only_mode(app::AppShared& shared, bool on);
void set_external_only_mode(app::AppShared& shared, bool on);

// Starts the program at login, or no longer: the autostart entry is written or removed (a
// failure is logged), and the view data published again reads back what is really stored.
void set_autostart(app::AppShared& shared, bool start);

// Whether the custom subscription `combo_uuid` feeds this desktop.
void set_custom_desktop_override(app::AppShared& shared, const std::string& combo_uuid, bool shown);

}  // namespace kivora::ui::state
