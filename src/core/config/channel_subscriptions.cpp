#include <algorithm>

#include "src/core/config/bundle_channels.h"
#include "src/core/config/config.h"
#include "src/core/config/string_lists.h"

namespace kivora {
namespace {

void add_once(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

// The uuids the user may switch on: the bundle's available channels, and any uuid the
// bundle does not list (or every uuid while there is no bundle).
std::vector<std::string> admitted(const ThumbFeedWireIn* bundle, const std::vector<std::string>& uuids,
                                  const std::vector<std::string>& tiers) {
  std::vector<std::string> result;
  for (const std::string& uuid : uuids) {
    const ThumbChannel* channel = bundle != nullptr ? app::find_channel(*bundle, uuid) : nullptr;
    if (channel == nullptr || app::channel_available(*channel, tiers)) result.push_back(uuid);
  }
  return result;
}

}  // namespace

bool Config::set_channels_subscribed(const ThumbFeedWireIn* bundle, const std::vector<std::string>& uuids,
                                     bool subscribed, const std::vector<std::string>& tiers) {
  const std::vector<std::string> changed = subscribed ? admitted(bundle, uuids, tiers) : uuids;
  if (changed.empty()) return false;
  apply_active_profile();
  // The source selection is made the first time a channel choice needs it.
  if (bundle != nullptr && !selected_sources) {
    selected_sources = sync::sources_for_channels(subscriptions, bundle->sources());
  }
  for (const std::string& uuid : changed) {
    if (subscribed) {
      add_once(subscriptions, uuid);
    } else {
      remove_one(subscriptions, uuid);
    }
  }
  if (designer) designer_subscriptions.insert_or_assign(*designer, subscriptions);
  if (bundle != nullptr && selected_sources) {
    for (const std::string& uuid : changed) {
      std::vector<std::string> carriers = sync::sources_for_channels({uuid}, bundle->sources());
      if (carriers.empty()) continue;
      if (subscribed) {
        add_once(*selected_sources, carriers.front());
      } else {
        remove_one(*selected_sources, carriers.front());
      }
    }
  }
  store_active_profile();
  return true;
}

bool Config::set_channel_subscribed(const ThumbFeedWireIn* bundle, const std::string& uuid, bool subscribed,
                                    const std::vector<std::string>& tiers) {
  return set_channels_subscribed(bundle, {uuid}, subscribed, tiers);
}

}  // namespace kivora
