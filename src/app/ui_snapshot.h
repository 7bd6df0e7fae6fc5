#pragma once

// The view data of the settings pages: everything they show besides the account, rebuilt whole
// by publish_ui_snapshot after every change a page could show and never patched.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/app/custom_view.h"
#include "src/app/designer_view.h"
#include "src/app/feed_view.h"
#include "src/app/preset_labels/preset_labels.h"
#include "src/app/view_text.h"
#include "src/core/config/config.h"

namespace kivora::app {

struct AppShared;

struct UiSnapshot {
  std::vector<DesignerCard> designers;
  std::vector<PreviewTile> designer_previews;
  std::vector<SourceRow> designer_sources;
  std::vector<SourceGroupHeader> designer_groups;
  std::vector<ProfileEntry> profiles;
  std::vector<Text> profile_names;
  std::vector<Text> custom_designer_labels;
  std::vector<Text> custom_aspect_labels;
  std::vector<Text> custom_resolution_labels;
  std::vector<CustomSourceRow> custom_sources;
  std::vector<CustomSubscriptionRow> custom_subscriptions;
  std::vector<FeedBundleCard> feed_bundles;
  std::vector<FeedChannelRow> feed_channels;
  Text active_profile_id;
  Text active_profile_name;
  Text current_designer;
  Text custom_message;
  Text custom_cost_label = Text::from_static("0");
  Text import_error;
  Text import_notice;
  Text last_refresh_time;
  uint32_t active_profile_index = 0;
  uint32_t refresh_minutes = 0;
  uint32_t concurrency = 0;
  uint32_t rotate_minutes = 0;
  uint32_t news_hours = 0;
  uint32_t hotspot_seconds = 0;
  uint32_t strategy = 0;       // 0 "least_shown", 1 "sequential", 2 "random"
  uint32_t source_memory = 0;  // 0 "global", 1 "per_designer"
  uint32_t hotspot_mode = 0;   // 0 "always", 1 "news_popup"
  uint32_t custom_designer_index = 0;
  uint32_t custom_aspect_index = 0;
  uint32_t custom_resolution_index = 0;
  uint32_t custom_selected_count = 0;
  uint32_t custom_free_count = 0;
  uint32_t last_refresh_ok = 0;
  uint32_t last_refresh_total = 0;
  bool has_designers = false;
  bool refresh_running = false;
  bool show_widget = false;
  bool show_hotspots = false;
  bool send_telemetry = false;
  bool custom_only_mode = false;
  bool external_only_mode = false;
  bool custom_available = true;
  bool custom_busy = false;
  bool import_busy = false;
  bool has_last_refresh = false;
  bool autostart = false;  // set on the UI thread from the autostart entry
  uint8_t language = 0;    // 0 "en", 1 "zh-CN", 2 "ja"
};

// The settings that the controls show, and the current designer, from the configuration.
void fill_settings(UiSnapshot& snapshot, const Config& config);

// Builds the account view and the snapshot from the configuration, the state, the account and
// the shared context's slots and posts both to the UI thread, then the update status. Safe from
// any thread while the caller holds none of the shared context's locks. The one change it makes
// is the custom form's correction (custom_view.h).
void publish_ui_snapshot(AppShared& shared);

}  // namespace kivora::app
