#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "framework/app/entity_id.h"

namespace brix {

struct ChangeTracking;

// When a view or layer was built, as far as updates made while a render was tracked go.
struct RenderTimeRecord {
  uint64_t epoch_bound = 0;     // tracked updates with a greater epoch count
  uint64_t epoch_snapshot = 0;  // while the counter still reads this, nothing happened since
  // Epochs lo < epoch <= hi that do not count: the record's own updates.
  std::vector<std::pair<uint64_t, uint64_t>> excluded;
};

// Whether what a retained view or layer read changed since it was built, answered from the
// App's change logs.
class DependencyIndex {
 public:
  explicit DependencyIndex(const ChangeTracking& tracking) : tracking_(tracking) {}

  // Notified after `since`, or (when updates count) updated after it outside a render.
  bool any_changed_since(std::span<const EntityId> ids, uint64_t since, bool updates_count) const;
  // Updated during a tracked render after the record's bound, outside its excluded epochs.
  bool any_render_update_since(std::span<const EntityId> ids, const RenderTimeRecord& record) const;

 private:
  const ChangeTracking& tracking_;
};

}  // namespace brix
