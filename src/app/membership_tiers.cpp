#include "src/app/membership_tiers.h"

#include <algorithm>

#include "src/core/config/bundle_channels.h"
#include "src/core/config/string_lists.h"

namespace kivora::app {
namespace {

std::vector<std::string> allowed_channels(const DesignerChannels& designer, const std::vector<std::string>& tiers) {
  std::vector<std::string> allowed;
  for (const BundlePair& pair : designer.pairs) {
    if (channel_available(*pair.channel, tiers)) allowed.push_back(pair.channel->uuid);
  }
  return allowed;
}

// Keeps only the selected sources that carry one of the allowed channels.
void narrow_selected_sources(Config& config, const ThumbFeedWireIn& bundle, const std::vector<std::string>& allowed) {
  if (!config.selected_sources) return;
  const std::vector<std::string> carriers = sync::sources_for_channels(allowed, bundle.sources());
  keep_listed(*config.selected_sources, carriers);
}

// A selection of sources that is present but empty is made again from the subscriptions.
void refill_empty_selected_sources(Config& config, const ThumbFeedWireIn& bundle) {
  if (config.selected_sources && config.selected_sources->empty()) {
    config.selected_sources = sync::sources_for_channels(config.subscriptions, bundle.sources());
  }
}

}  // namespace

bool apply_membership_tiers(Config& config, const ThumbFeedWireIn& bundle, const std::vector<std::string>& tiers) {
  if (!config.designer) {
    const bool had_any = !config.subscriptions.empty();
    config.subscriptions.clear();
    return had_any;
  }
  const std::vector<DesignerChannels> designers = designers_with_16x9_channels(bundle);
  const DesignerChannels* designer = find_designer(designers, *config.designer);
  if (designer == nullptr) return false;

  const std::vector<std::string> allowed = allowed_channels(*designer, tiers);
  if (allowed.empty()) {
    const bool changed = config.ensure_usable_designer(&bundle, tiers);
    if (config.designer) {
      if (const DesignerChannels* chosen = find_designer(designers, *config.designer)) {
        narrow_selected_sources(config, bundle, allowed_channels(*chosen, tiers));
        refill_empty_selected_sources(config, bundle);
      }
    }
    config.store_active_profile();
    return changed;
  }

  auto passes = [&](const std::string& uuid) {
    const ThumbChannel* channel = find_channel(bundle, uuid);
    return channel == nullptr || channel_available(*channel, tiers);
  };
  if (std::all_of(config.subscriptions.begin(), config.subscriptions.end(), passes)) return false;
  const bool had_any = !config.subscriptions.empty();
  std::erase_if(config.subscriptions, [&](const std::string& uuid) { return !passes(uuid); });
  narrow_selected_sources(config, bundle, allowed);
  if (had_any && config.subscriptions.empty()) {
    config.subscriptions = allowed;
    refill_empty_selected_sources(config, bundle);
  }
  config.designer_subscriptions.insert_or_assign(*config.designer, config.subscriptions);
  config.store_active_profile();
  return true;
}

}  // namespace kivora::app
