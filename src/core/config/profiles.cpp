#include <algorithm>

#include "src/core/config/config.h"

namespace kivora {
namespace {

SourceProfile* find_profile(std::vector<SourceProfile>& profiles, const std::string& id) {
  auto found = std::find_if(profiles.begin(), profiles.end(), [&](const SourceProfile& p) { return p.id == id; });
  return found == profiles.end() ? nullptr : &*found;
}

// Makes `profile` the active preset and its selection the live one.
void load_profile(Config& config, const SourceProfile& profile) {
  config.active_profile = profile.id;
  config.selected_sources = profile.selected_sources;
  config.designer_subscriptions = profile.designer_subscriptions;
}

}  // namespace

void Config::apply_active_profile() {
  if (profiles.empty()) {
    remember_designer_subscriptions();
    profiles.push_back(SourceProfile{"default", "", selected_sources, designer_subscriptions});
    active_profile = "default";
    return;
  }
  if (find_profile(profiles, active_profile) != nullptr) return;
  load_profile(*this, profiles.front());
}

void Config::store_active_profile() {
  if (SourceProfile* active = find_profile(profiles, active_profile)) {
    active->selected_sources = selected_sources;
    active->designer_subscriptions = designer_subscriptions;
  }
}

void Config::remember_designer_subscriptions() {
  if (!designer || subscriptions.empty() || designer_subscriptions.contains(*designer)) return;
  designer_subscriptions.emplace(*designer, subscriptions);
}

bool Config::switch_profile(const ThumbFeedWireIn* bundle, const std::string& id,
                            const std::vector<std::string>& tiers) {
  apply_active_profile();
  if (id == active_profile) return false;
  store_active_profile();
  const SourceProfile* chosen = find_profile(profiles, id);
  if (chosen == nullptr) return false;
  load_profile(*this, *chosen);
  sync_designer_subscriptions(bundle, tiers);
  return true;
}

bool Config::delete_profile(const ThumbFeedWireIn* bundle, const std::string& id,
                            const std::vector<std::string>& tiers) {
  apply_active_profile();
  if (profiles.size() < 2) return false;
  auto found = std::find_if(profiles.begin(), profiles.end(), [&](const SourceProfile& p) { return p.id == id; });
  if (found == profiles.end()) return false;
  profiles.erase(found);
  if (id == active_profile) {
    load_profile(*this, profiles.front());
    sync_designer_subscriptions(bundle, tiers);
  }
  return true;
}

}  // namespace kivora
