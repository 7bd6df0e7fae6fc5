#include "src/app/ui_snapshot.h"

#include "src/app/account_view.h"
#include "src/app/app_shared.h"
#include "src/app/ui_bridge/ui_posts.h"

namespace kivora::app {
namespace {

// Read and posted under the sign-in slot's lock, so that account views reach the UI in the
// order of what they read: a sign-in that shows its code before its task is stored never leaves
// the UI with a code and no running sign-in.
void publish_account_view(AppShared& shared) {
  auto slot = shared.sign_in.lock();
  const SignInProgress sign_in{.code = slot->code, .status = slot->status, .running = slot->task.has_value()};
  ui_bridge::post_account_view(
      build_account_view(shared.account->is_signed_in(), shared.account->membership_status(), sign_in));
}

}  // namespace

void fill_settings(UiSnapshot& snapshot, const Config& config) {
  snapshot.current_designer = config.designer.value_or("");
  snapshot.refresh_minutes = config.refresh_minutes;
  snapshot.concurrency = config.concurrency;
  snapshot.rotate_minutes = config.rotate_minutes;
  snapshot.news_hours = config.news_hours;
  snapshot.hotspot_seconds = config.hotspot_seconds;
  snapshot.strategy = static_cast<uint32_t>(config.strategy);
  snapshot.source_memory = static_cast<uint32_t>(config.source_memory);
  snapshot.hotspot_mode = static_cast<uint32_t>(config.hotspot_mode);
  snapshot.show_widget = config.show_widget;
  snapshot.show_hotspots = config.show_hotspots;
  snapshot.send_telemetry = config.send_telemetry;
  snapshot.custom_only_mode = config.custom_only_mode;
  snapshot.external_only_mode = config.external_only_mode;
  snapshot.language = static_cast<uint8_t>(config.language);
}

namespace {

void fill_profiles(UiSnapshot& snapshot, const Config& config) {
  snapshot.profiles = profile_entries(config.profiles, config.active_profile, config.language);
  for (const ProfileEntry& entry : snapshot.profiles) snapshot.profile_names.emplace_back(entry.name);
  snapshot.active_profile_index = static_cast<uint32_t>(active_profile_index(config.profiles, config.active_profile));
  snapshot.active_profile_id = config.active_profile;
  snapshot.active_profile_name = active_profile_name(config.profiles, config.active_profile, config.language);
}

void fill_custom_form(UiSnapshot& snapshot, CustomFormView form) {
  snapshot.custom_designer_labels = std::move(form.designer_labels);
  snapshot.custom_aspect_labels = std::move(form.aspect_labels);
  snapshot.custom_resolution_labels = std::move(form.resolution_labels);
  snapshot.custom_designer_index = form.designer_index;
  snapshot.custom_aspect_index = form.aspect_index;
  snapshot.custom_resolution_index = form.resolution_index;
  snapshot.custom_sources = std::move(form.sources);
  snapshot.custom_selected_count = form.selected_count;
  snapshot.custom_free_count = form.free_count;
  snapshot.custom_cost_label = std::move(form.cost_label);
  snapshot.custom_available = form.available;
}

}  // namespace

void publish_ui_snapshot(AppShared& shared) {
  publish_account_view(shared);

  UiSnapshot snapshot;
  const Config config = config_snapshot(shared);
  const std::vector<std::string> tiers = shared.account->account_summary();
  snapshot.refresh_running = shared.refresh.lock()->task.has_value();
  const base::FxHashSet<std::string> toggles = shared.ui_toggles.copy();
  const std::filesystem::path& cache_dir = shared.files.cache_dir;

  std::optional<RefreshResult> last_refresh;
  {
    auto state = shared.state->lock();
    DesignerViews designers = build_designer_views(*state, config, tiers, toggles, cache_dir);
    snapshot.designers = std::move(designers.designers);
    snapshot.designer_previews = std::move(designers.previews);
    snapshot.designer_sources = std::move(designers.sources);
    snapshot.designer_groups = std::move(designers.groups);
    last_refresh = state->last_refresh;
  }
  snapshot.has_designers = !snapshot.designers.empty();
  fill_profiles(snapshot, config);
  snapshot.custom_subscriptions = build_custom_subscription_rows(*shared.state->lock(), config, cache_dir);
  {
    auto form = shared.custom_form.lock();
    snapshot.custom_busy = form->busy;
    snapshot.custom_message = form->message;
    auto state = shared.state->lock();
    fill_custom_form(snapshot, build_custom_form(*form, *state, cache_dir));
  }
  {
    auto import = shared.import_status.lock();
    snapshot.import_error = import->error;
    snapshot.import_notice = import->result;
    snapshot.import_busy = import->busy;
  }
  {
    FeedViews feeds = build_feed_views(*shared.state->lock(), config, cache_dir);
    snapshot.feed_bundles = std::move(feeds.bundles);
    snapshot.feed_channels = std::move(feeds.channels);
  }
  snapshot.last_refresh_time = last_refresh_time(last_refresh ? std::optional(last_refresh->at) : std::nullopt);
  if (last_refresh) {
    snapshot.has_last_refresh = true;
    snapshot.last_refresh_ok = static_cast<uint32_t>(last_refresh->ok);
    snapshot.last_refresh_total = static_cast<uint32_t>(last_refresh->total);
  }
  fill_settings(snapshot, config);
  ui_bridge::post_snapshot(std::move(snapshot));
  if (shared.services.publish_update_status) shared.services.publish_update_status();
}

}  // namespace kivora::app
