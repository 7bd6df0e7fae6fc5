#include <algorithm>
#include <optional>

#include "src/core/config/bundle_channels.h"
#include "src/core/config/config.h"

namespace kivora {
namespace {

using app::BundlePair;
using Uuids = std::vector<std::string>;

bool contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// The designer's pairs whose channel the user may use, in the designer's order.
std::vector<BundlePair> available_pairs(const app::DesignerChannels& designer, const std::vector<std::string>& tiers) {
  std::vector<BundlePair> pairs;
  for (const BundlePair& pair : designer.pairs) {
    if (app::channel_available(*pair.channel, tiers)) pairs.push_back(pair);
  }
  return pairs;
}

template <class Keep>
Uuids uuids_where(const std::vector<BundlePair>& pairs, Keep keep) {
  Uuids uuids;
  for (const BundlePair& pair : pairs) {
    if (keep(pair)) uuids.push_back(pair.channel->uuid);
  }
  return uuids;
}

Uuids all_of(const std::vector<BundlePair>& pairs) {
  return uuids_where(pairs, [](const BundlePair&) { return true; });
}

Uuids by_sources(const std::vector<BundlePair>& pairs, const std::vector<std::string>& sources) {
  return uuids_where(pairs, [&](const BundlePair& pair) { return contains(sources, pair.source->name); });
}

Uuids by_sources_or_all(const std::vector<BundlePair>& pairs, const std::vector<std::string>& sources) {
  Uuids chosen = by_sources(pairs, sources);
  return chosen.empty() ? all_of(pairs) : chosen;
}

// The remembered channels that are still available, in the designer's order; none when
// nothing is remembered, or when a non-empty memory has nothing left (a remembered empty
// list is a choice and stays empty).
std::optional<Uuids> kept(const std::vector<BundlePair>& pairs, const Uuids* remembered) {
  if (remembered == nullptr) return std::nullopt;
  Uuids still = uuids_where(pairs, [&](const BundlePair& pair) { return contains(*remembered, pair.channel->uuid); });
  if (still.empty() && !remembered->empty()) return std::nullopt;
  return still;
}

const Uuids* remembered_for(const DesignerSubscriptions& memory, const std::string& designer) {
  auto found = memory.find(designer);
  return found == memory.end() ? nullptr : &found->second;
}

}  // namespace

void Config::sync_designer_subscriptions(const ThumbFeedWireIn* bundle, const std::vector<std::string>& tiers) {
  if (!designer) {
    subscriptions.clear();
    return;
  }
  const std::string name = *designer;
  const Uuids* remembered = remembered_for(designer_subscriptions, name);
  std::vector<app::DesignerChannels> designers;
  if (bundle != nullptr) designers = app::designers_with_16x9_channels(*bundle);
  const app::DesignerChannels* entry = app::find_designer(designers, name);
  if (entry == nullptr) {
    // Nothing to check the memory against: take it as it is.
    subscriptions = remembered != nullptr ? *remembered : Uuids{};
    store_active_profile();
    return;
  }
  std::vector<BundlePair> pairs = available_pairs(*entry, tiers);
  if (pairs.empty()) {
    ensure_usable_designer(bundle, tiers);
    return;
  }

  Uuids chosen;
  if (source_memory == SourceMemory::PerDesigner) {
    if (auto from_memory = kept(pairs, remembered)) {
      chosen = std::move(*from_memory);
    } else {
      chosen = selected_sources ? by_sources_or_all(pairs, *selected_sources) : all_of(pairs);
    }
  } else if (selected_sources) {
    chosen = selected_sources->empty() ? Uuids{} : by_sources_or_all(pairs, *selected_sources);
  } else {
    chosen = kept(pairs, remembered).value_or(all_of(pairs));
  }
  subscriptions = chosen;
  designer_subscriptions.insert_or_assign(name, std::move(chosen));
  store_active_profile();
}

bool Config::ensure_usable_designer(const ThumbFeedWireIn* bundle, const std::vector<std::string>& tiers) {
  const app::DesignerChannels* usable = nullptr;
  std::vector<app::DesignerChannels> designers;
  if (bundle != nullptr) designers = app::designers_with_16x9_channels(*bundle);
  for (const app::DesignerChannels& candidate : designers) {
    if (!available_pairs(candidate, tiers).empty()) {
      usable = &candidate;
      break;
    }
  }
  bool changed = true;
  if (usable != nullptr) {
    changed = use_designer(bundle, usable->name, tiers);
  } else {
    designer.reset();
    subscriptions.clear();
  }
  store_active_profile();
  return changed;
}

bool Config::use_designer(const ThumbFeedWireIn* bundle, const std::string& name,
                          const std::vector<std::string>& tiers) {
  apply_active_profile();
  if (bundle == nullptr) return false;
  std::vector<app::DesignerChannels> designers = app::designers_with_16x9_channels(*bundle);
  const app::DesignerChannels* entry = app::find_designer(designers, name);
  if (entry == nullptr) return false;
  std::vector<BundlePair> pairs = available_pairs(*entry, tiers);
  if (pairs.empty()) return false;

  if (!designer) {
    subscriptions = all_of(pairs);
    selected_sources = sync::sources_for_channels(subscriptions, bundle->sources());
    designer = name;
    designer_subscriptions.insert_or_assign(name, subscriptions);
    store_active_profile();
    return true;
  }

  if (!selected_sources) selected_sources = sync::sources_for_channels(subscriptions, bundle->sources());
  designer_subscriptions.try_emplace(*designer, subscriptions);

  Uuids chosen;
  if (source_memory == SourceMemory::PerDesigner) {
    if (auto from_memory = kept(pairs, remembered_for(designer_subscriptions, name))) {
      chosen = std::move(*from_memory);
    } else {
      chosen = by_sources_or_all(pairs, sync::sources_for_channels(subscriptions, bundle->sources()));
    }
    designer_subscriptions.try_emplace(name, chosen);
  } else {
    chosen = by_sources_or_all(pairs, *selected_sources);
    designer_subscriptions.insert_or_assign(name, chosen);
  }
  subscriptions = std::move(chosen);
  designer = name;
  store_active_profile();
  return true;
}

}  // namespace kivora
