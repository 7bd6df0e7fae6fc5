#pragma once

#include <cstdint>

#include "base/fx_hash.h"
#include "framework/app/entity_id.h"
#include "framework/app/entity_id_table.h"

namespace brix {

// How often each entity a retained layer watches was notified since it began to be watched,
// so that a layer can tell whether its view was told of a change since it last decided. Only
// watched entities are counted, so a notification of any other costs one lookup. One table
// per thread.
class WatchedEntities {
 public:
  static WatchedEntities& current();

  // One more layer watches the entity; a new entry starts at no notification.
  void acquire(EntityId id);
  // One layer fewer; the entry goes with the last. Nothing for an entity not watched.
  void release(EntityId id);
  // Counts a notification of a watched entity.
  void bump(EntityId id);
  uint64_t notify_count(EntityId id) const;
  bool watched(EntityId id) const { return entries_.contains(id); }
  // Every watched entity's notification count.
  EntityIdMap<uint64_t> notify_counts() const;

 private:
  struct Entry {
    uint64_t notify_count = 0;
    uint32_t watchers = 0;
  };
  base::FxHashMap<EntityId, Entry> entries_;
};

}  // namespace brix
