/*
 * Builds the filtered id lists in single passes that copy what passes a test, so order and
 * duplicates survive. The one exception walks a hash map, whose order means nothing, and sorts its
 * result instead.
 */
#include "framework/fast/layers/id_filters.h"

#include <algorithm>

#include "framework/app/entity_ref_counts.h"
#include "framework/key_dispatch/dispatch_tree.h"

namespace brix {

std::vector<EntityId> collect_view_ids(const DispatchTree& tree, size_t start, size_t end) {
  size_t count = tree.size();
  start = std::min(start, count);
  // A reversed range becomes empty: start 2 and end 1 give end 2. `start` must be clamped first,
  // or `end` could fall below it.
  end = std::min(std::max(end, start), count);
  std::vector<EntityId> views;
  for (size_t i = start; i < end; ++i) {
    if (const std::optional<EntityId>& view = tree.node(i).view_id) views.push_back(*view);
  }
  return views;
}

std::vector<EntityId> retain_live_entities(std::span<const EntityId> ids, const EntityRefCounts& entities) {
  std::vector<EntityId> live;
  for (EntityId id : ids) {
    if (entities.holds(id)) live.push_back(id);
  }
  return live;
}

std::vector<EntityId> without_entity(std::span<const EntityId> ids, EntityId removed) {
  std::vector<EntityId> kept;
  for (EntityId id : ids) {
    if (id != removed) kept.push_back(id);
  }
  return kept;
}

std::vector<ElementStateKey> element_keys_not_in(std::span<const ElementStateKey> keys, const ElementStateKeySet& set) {
  std::vector<ElementStateKey> missing;
  for (const ElementStateKey& key : keys) {
    if (!set.contains(key)) missing.push_back(key);
  }
  return missing;
}

std::vector<EntityId> changed_generations(const GenerationMap& generations, const GenerationMap& reference) {
  std::vector<EntityId> changed;
  for (const auto& [id, generation] : generations) {
    auto found = reference.find(id);
    // Any difference counts, whether the generation is higher or lower. Ids found only in
    // `reference` are not reported.
    if (found == reference.end() || found->second != generation) changed.push_back(id);
  }
  // The map's own order depends on its hash; callers get the same list on every run.
  std::sort(changed.begin(), changed.end());
  return changed;
}

}  // namespace brix
