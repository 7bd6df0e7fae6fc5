/*
 * Compares the counter values logged per entity with the one a view or layer was built at. An
 * entity missing from a log counts as unchanged.
 */
#include "framework/window/dependency_index.h"

#include <algorithm>

#include "framework/app/entity_map.h"

namespace brix {

bool DependencyIndex::any_changed_since(std::span<const EntityId> ids, uint64_t since, bool updates_count) const {
  // A counter still at the same value means nothing was logged since, which spares the lookups.
  if (since == tracking_.change_counter || ids.empty()) return false;
  return std::any_of(ids.begin(), ids.end(), [&](EntityId id) {
    if (const uint64_t* notified = tracking_.notify_changes.find(id); notified != nullptr && *notified > since) {
      return true;
    }
    if (!updates_count) return false;
    const uint64_t* updated = tracking_.lease_changes.find(id);
    return updated != nullptr && *updated > since;
  });
}

bool DependencyIndex::any_render_update_since(std::span<const EntityId> ids, const RenderTimeRecord& record) const {
  if (tracking_.tracked_change_counter == record.epoch_snapshot || ids.empty() ||
      tracking_.tracked_lease_changes.empty()) {
    return false;
  }
  return std::any_of(ids.begin(), ids.end(), [&](EntityId id) {
    const uint64_t* epoch = tracking_.tracked_lease_changes.find(id);
    if (epoch == nullptr || *epoch <= record.epoch_bound) return false;
    // The lower end is open: with the range (3, 5), epochs 4 and 5 are skipped while 3 still
    // counts.
    return std::none_of(record.excluded.begin(), record.excluded.end(),
                        [&](const auto& range) { return range.first < *epoch && *epoch <= range.second; });
  });
}

}  // namespace brix
