#include "src/app/source_selection.h"

#include "src/core/config/desktop_sources.h"

namespace kivora::app {

SourceSelection source_selection(const Config& config, const std::vector<CustomSubscription>& custom_subscriptions) {
  SourceSelection selection;
  if (!config.external_only_mode) {
    for (const CustomSubscription& subscription : custom_subscriptions) {
      if (channel_lock_flag(config, subscription)) selection.desktop_customs.insert(subscription.combo_uuid);
    }
  }
  selection.external_keys = external_source_keys(config);
  if (!config.custom_only_mode && !config.external_only_mode) {
    selection.subscriptions.insert(config.subscriptions.begin(), config.subscriptions.end());
  }
  return selection;
}

void prune_channels(std::unordered_map<std::string, CachedChannel>& channels, const SourceSelection& selection) {
  std::erase_if(channels, [&](const auto& entry) { return !selection.selected(entry.first); });
}

}  // namespace kivora::app
