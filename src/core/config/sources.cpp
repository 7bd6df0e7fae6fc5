#include <algorithm>

#include "src/core/config/config.h"
#include "src/core/config/desktop_sources.h"

namespace kivora {

bool Config::has_active_sources(const std::vector<CustomSubscription>& custom_subscriptions) const {
  bool external = std::any_of(external_feeds.begin(), external_feeds.end(),
                              [](const ExternalFeedSource& feed) { return feed.usable(); });
  if (external_only_mode) return external;
  bool custom = std::any_of(custom_subscriptions.begin(), custom_subscriptions.end(),
                            [&](const CustomSubscription& sub) { return app::channel_lock_flag(*this, sub); });
  if (custom_only_mode) return custom || external;
  return designer.has_value() || custom || external;
}

bool Config::remove_external_feed(const std::string& id) {
  size_t removed = std::erase_if(external_feeds, [&](const ExternalFeedSource& feed) { return feed.id == id; });
  if (external_feeds.empty()) external_only_mode = false;
  return removed > 0;
}

bool Config::set_external_feed_enabled(const std::string& id, bool enabled) {
  auto feed = std::find_if(external_feeds.begin(), external_feeds.end(),
                           [&](const ExternalFeedSource& candidate) { return candidate.id == id; });
  if (feed == external_feeds.end() || feed->enabled == enabled) return false;
  feed->enabled = enabled;
  return true;
}

std::optional<bool> Config::set_custom_desktop_override(const std::string& combo_uuid, bool shown) {
  std::optional<bool> previous;
  if (auto found = custom_desktop_overrides.find(combo_uuid); found != custom_desktop_overrides.end()) {
    previous = found->second;
  }
  custom_desktop_overrides.insert_or_assign(combo_uuid, shown);
  return previous;
}

}  // namespace kivora
