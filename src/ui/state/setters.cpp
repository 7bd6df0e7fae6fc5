/*
 * Turns the values of the settings controls into changes of Config. Every setter except
 * set_autostart goes through change_config with a ConfigChange kind that says which work the
 * change calls for; set_number and select_choice hold the common path for numbers and drop-downs.
 * Some setters have a further step after the change, such as refreshing the tray or clearing
 * counters, and it relies on the new value being in place.
 */
#include "src/ui/state/setters.h"

#include <algorithm>

#include "base/log.h"
#include "src/app/account_actions.h"
#include "src/app/tray_model.h"
#include "src/core/config/settings_ranges.h"
#include "src/desktop/platform/autostart.h"
#include "src/ui/state/config_change.h"
#include "src/ui/theme/apply_theme.h"

namespace kivora::ui::state {
namespace {

using app::ConfigChange;

// Comparing as int64_t keeps a negative value below the lower end instead of letting it wrap to a
// huge unsigned number. With a range of 1 to 60, -5 gives 1 and 61 gives 60, so the final cast
// loses nothing.
uint32_t clamp_into(config::SettingRange range, int32_t value) {
  return static_cast<uint32_t>(std::clamp<int64_t>(value, range.min, range.max));
}

// The index when it names one of `count` items, else the first.
template <class E>
E choice(size_t index, size_t count) {
  // The cast requires the enumerators to run from 0 in the order of the items shown, with `count`
  // matching their number.
  return static_cast<E>(index < count ? index : 0);
}

// The member pointer picks the field, so a new numeric setting needs only a field, a range and a
// kind.
void set_number(app::AppShared& shared, uint32_t Config::*key, config::SettingRange range, int32_t value,
                ConfigChange kind) {
  change_config(shared, kind, [&](Config& config) { config.*key = clamp_into(range, value); });
}

template <class E>
void select_choice(const std::shared_ptr<app::AppShared>& shared, std::optional<size_t> index, E Config::*key,
                   size_t count) {
  // Returning here means that nothing is saved or announced, unlike an index past the items, which
  // does store a value.
  if (!shared || !index) return;
  change_config(*shared, ConfigChange::Display, [&](Config& config) { config.*key = choice<E>(*index, count); });
}

void clear_usage_counters(TelemetryState& telemetry) {
  // The click counts per source are a container and are cleared separately. Other telemetry
  // fields, such as first_seen_day, are left as they are.
  for (uint32_t* counter :
       {&telemetry.rotations, &telemetry.manual_next, &telemetry.widget_expands, &telemetry.article_clicks,
        &telemetry.sync_ok, &telemetry.sync_fail, &telemetry.dl_fast, &telemetry.dl_medium, &telemetry.dl_slow}) {
    *counter = 0;
  }
  telemetry.source_clicks.clear();
}

}  // namespace

void set_refresh_minutes(app::AppShared& shared, int32_t minutes) {
  set_number(shared, &Config::refresh_minutes, config::kRefreshMinutes, minutes, ConfigChange::Timers);
}

void set_concurrency(app::AppShared& shared, int32_t downloads) {
  set_number(shared, &Config::concurrency, config::kConcurrency, downloads, ConfigChange::Concurrency);
}

void set_rotate_minutes(app::AppShared& shared, int32_t minutes) {
  set_number(shared, &Config::rotate_minutes, config::kRotateMinutes, minutes, ConfigChange::Timers);
}

void set_news_hours(app::AppShared& shared, int32_t hours) {
  set_number(shared, &Config::news_hours, config::kNewsHours, hours, ConfigChange::Display);
}

void set_hotspot_seconds(app::AppShared& shared, int32_t seconds) {
  set_number(shared, &Config::hotspot_seconds, config::kHotspotSeconds, seconds, ConfigChange::Display);
}

void on_language_select(const std::shared_ptr<app::AppShared>& shared, std::optional<size_t> index, brix::App& app) {
  if (!shared || !index) return;
  // Mapped before the theme sees it: the theme knows three languages only.
  const Language language = choice<Language>(*index, 3);
  apply_theme(static_cast<uint8_t>(language), app);
  change_config(*shared, ConfigChange::Sources, [&](Config& config) { config.language = language; });
  // Both refreshes follow the change so that they are built with the new language.
  app::refresh_account_view(shared);
  app::refresh_tray(*shared);
}

void on_strategy_select(const std::shared_ptr<app::AppShared>& shared, std::optional<size_t> index) {
  select_choice(shared, index, &Config::strategy, 3);
}

void on_source_memory_select(const std::shared_ptr<app::AppShared>& shared, std::optional<size_t> index) {
  select_choice(shared, index, &Config::source_memory, 2);
}

void on_hotspot_mode_select(const std::shared_ptr<app::AppShared>& shared, std::optional<size_t> index) {
  select_choice(shared, index, &Config::hotspot_mode, 2);
}

void set_show_widget(app::AppShared& shared, bool shown) {
  change_config(shared, ConfigChange::Display, [&](Config& config) { config.show_widget = shown; });
  app::refresh_tray(shared);
}

void set_show_hotspots(app::AppShared& shared, bool shown) {
  change_config(shared, ConfigChange::Display, [&](Config& config) { config.show_hotspots = shown; });
  app::refresh_tray(shared);
}

void set_send_telemetry(app::AppShared& shared, bool send) {
  change_config(shared, ConfigChange::Display, [&](Config& config) { config.send_telemetry = send; });
  // Switching on ends here, leaving the counters and the state file untouched.
  if (send) return;
  // The guard lives to the end of the function, so nobody else holding this lock can count
  // anything between the clearing and the save.
  auto state = shared.state->lock();
  clear_usage_counters(state->telemetry);
  app::save_state(shared, *state);
}

void set_custom_only_mode(app::AppShared& shared, bool on) {
  change_config(shared, ConfigChange::Sources, [&](Config& config) {
    config.custom_only_mode = on;
    // Turning this mode off does not touch the other one, so both can be off at once.
    if (on) config.external_only_mode = false;
  });
}

void set_external_only_mode(app::AppShared& shared, bool on) {
  change_config(shared, ConfigChange::Sources, [&](Config& config) {
    config.external_only_mode = on && !config.external_feeds.empty();
    // Tests the stored result, not `on`: a request refused for lack of feeds leaves
    // custom_only_mode as it was.
    if (config.external_only_mode) config.custom_only_mode = false;
  });
}

void set_autostart(app::AppShared& shared, bool start) {
  // The entry lives outside Config, so change_config is not involved. After a failure the snapshot
  // is still published, which lets the switch show the real state again.
  if (base::Result<void> set = platform::autostart_set(start); !set.ok()) {
    LOG_ERROR("kivora::ui::state", "autostart: {}", set.error().to_string());
  }
  app::publish_ui_snapshot(shared);
}

void set_custom_desktop_override(app::AppShared& shared, const std::string& combo_uuid, bool shown) {
  change_config(shared, ConfigChange::Sources,
                [&](Config& config) { config.set_custom_desktop_override(combo_uuid, shown); });
}

}  // namespace kivora::ui::state
