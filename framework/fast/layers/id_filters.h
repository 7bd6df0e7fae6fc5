#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

#include "base/fx_hash.h"
#include "framework/app/entity_id.h"
#include "framework/window/element_state.h"

namespace brix {

class DispatchTree;
class EntityRefCounts;

// Filters of the retained tree's id lists. Each builds a new list in the input's order and
// leaves the input alone; an empty input gives an empty list without allocating.

// The view ids of the nodes in [start, end), the range clamped to the tree's nodes.
std::vector<EntityId> collect_view_ids(const DispatchTree& tree, size_t start, size_t end);

// The ids whose entity slot still carries their version.
std::vector<EntityId> retain_live_entities(std::span<const EntityId> ids, const EntityRefCounts& entities);

// Every id but the given one (all its copies).
std::vector<EntityId> without_entity(std::span<const EntityId> ids, EntityId removed);

using ElementStateKeySet = std::unordered_set<ElementStateKey, ElementStateKeyHash>;
// The keys the set lacks.
std::vector<ElementStateKey> element_keys_not_in(std::span<const ElementStateKey> keys, const ElementStateKeySet& set);

// A counted reference to an immutable list; two are the same slice when they share storage.
template <class T>
using SharedSlice = std::shared_ptr<const std::vector<T>>;
using SliceIdentitySet = base::FxHashSet<uintptr_t>;

template <class T>
uintptr_t slice_identity(const SharedSlice<T>& slice) {
  return reinterpret_cast<uintptr_t>(slice.get());
}

// The first slice of each storage that `seen` did not hold yet; every storage met joins
// `seen`, so that earlier calls suppress entries too.
template <class T>
std::vector<SharedSlice<T>> dedup_shared_slices(std::span<const SharedSlice<T>> slices, SliceIdentitySet& seen) {
  std::vector<SharedSlice<T>> kept;
  for (const SharedSlice<T>& slice : slices) {
    if (seen.insert(slice_identity(slice)).second) kept.push_back(slice);
  }
  return kept;
}

// Every slice that does not share the given one's storage.
template <class T>
std::vector<SharedSlice<T>> without_shared_slice(std::span<const SharedSlice<T>> slices,
                                                 const SharedSlice<T>& removed) {
  std::vector<SharedSlice<T>> kept;
  for (const SharedSlice<T>& slice : slices) {
    if (slice.get() != removed.get()) kept.push_back(slice);
  }
  return kept;
}

using GenerationMap = base::FxHashMap<EntityId, uint64_t>;
// The ids of `generations` that `reference` lacks or records with another generation, in
// ascending order.
std::vector<EntityId> changed_generations(const GenerationMap& generations, const GenerationMap& reference);

}  // namespace brix
