#include <optional>
#include <string>
#include <string_view>

#include "base/log.h"
#include "src/core/config/config_file.h"
#include "src/core/config/log_target.h"
#include "src/core/config/settings_ranges.h"
#include "src/core/config/site_url.h"
#include "lib/json/json.h"
#include "src/core/paths/document_files.h"
#include "src/core/paths/paths.h"

namespace kivora::config {
namespace {

namespace fs = std::filesystem;

Config read_config(const fs::path& file) {
  std::optional<std::string> bytes = paths::read_whole_file(file);
  if (!bytes) return Config{};
  auto config = json::json_read_document<Config>(*bytes);
  if (config.ok()) return std::move(config).take();
  LOG_WARN(kLogTarget, "{} is invalid, using defaults: {}", file.string(), config.error().to_string());
  paths::keep_invalid_copy(file, *bytes, kLogTarget);
  return Config{};
}

void clamp_numbers(Config& config) {
  config.refresh_minutes = kRefreshMinutes.clamp(config.refresh_minutes);
  config.concurrency = kConcurrency.clamp(config.concurrency);
  config.rotate_minutes = kRotateMinutes.clamp(config.rotate_minutes);
  config.news_hours = kNewsHours.clamp(config.news_hours);
  config.hotspot_seconds = kHotspotSeconds.clamp(config.hotspot_seconds);
}

// Without a designer there is nothing a selection could belong to: start over with the
// preset "default" that apply_active_profile creates.
void drop_selection_without_designer(Config& config) {
  if (config.designer) return;
  config.subscriptions.clear();
  config.selected_sources.reset();
  config.designer_subscriptions.clear();
  config.profiles.clear();
  config.active_profile.clear();
}

void settle_only_modes(Config& config) {
  if (config.external_feeds.empty()) {
    config.external_only_mode = false;
  } else if (config.external_only_mode) {
    config.custom_only_mode = false;
  }
}

void settle_site_url(Config& config) {
  std::string& url = config.site_url;
  url.erase(url.find_last_not_of('/') + 1);  // npos + 1 == 0 clears a text of slashes only
  if (url.empty()) {
    url = deployment::site_url;
  } else if (!is_allowed_site_url(url)) {
    // The address itself stays out of the log: it may carry a user name and password.
    LOG_WARN(kLogTarget, "site_url must be https, or http to a loopback host; using {}", deployment::site_url);
    url = deployment::site_url;
  }
}

}  // namespace

Config load_file(const fs::path& file) {
  Config config = read_config(file);
  clamp_numbers(config);
  drop_selection_without_designer(config);
  settle_only_modes(config);
  config.apply_active_profile();
  settle_site_url(config);
  return config;
}

Config load() { return load_file(paths::config_file()); }

}  // namespace kivora::config
