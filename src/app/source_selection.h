#pragma once

// Which cached channels feed the desktop. The state keeps every fetched channel; a channel is
// selected when its key is the `combo_uuid` of a custom subscription meant for the desktop
// (none while only imported feeds count), one of the enabled imported feeds' keys, or a
// bundle subscription of Config.subscriptions while neither only-mode is on.

#include <string>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"
#include "src/core/config/config.h"
#include "src/core/feed/cache_records.h"
#include "src/core/service_records/custom_subscription.h"

namespace kivora::app {

struct SourceSelection {
  base::FxHashSet<std::string> desktop_customs;
  base::FxHashSet<std::string> external_keys;
  base::FxHashSet<std::string> subscriptions;  // empty while an only-mode is on

  bool selected(const std::string& key) const {
    return desktop_customs.contains(key) || external_keys.contains(key) || subscriptions.contains(key);
  }
};

SourceSelection source_selection(const Config& config, const std::vector<CustomSubscription>& custom_subscriptions);

// Drops the cached channels that the selection no longer selects. Their image files stay until
// the cache sweep finds that no item refers to them.
void prune_channels(std::unordered_map<std::string, CachedChannel>& channels, const SourceSelection& selection);

}  // namespace kivora::app
