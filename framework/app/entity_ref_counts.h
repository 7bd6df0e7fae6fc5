#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/unique_function.h"
#include "framework/app/entity_id.h"
#include "framework/sync/upgradable_rw_lock.h"

namespace brix {

// The table of handle counts that the entity map shares with every handle, on any thread.
// The map holds it strongly and the handles weakly, so it dies with the App.
class EntityRefCounts {
 public:
  EntityRefCounts();

  // A new id whose count is 1. Takes the lock exclusively.
  EntityId reserve();

  // Adds one to a live id's count (a handle clone). Takes the lock shared.
  void increment(EntityId id);

  // Takes one from the count (a handle drop); the release that reaches zero queues the id.
  // Takes the lock upgradable, and exclusively only to queue.
  void decrement(EntityId id);

  // Adds one unless the id is gone or its count already reached zero (a weak upgrade).
  bool try_increment(EntityId id);

  // Frees the slot of every id queued since the last call, in queue order, and passes each
  // id on, all under the exclusive lock so that no handle sees a slot half freed.
  void take_dropped(base::UniqueFunction<void(EntityId)> on_freed);

  // How many ids are live (counted or waiting to be taken).
  uint32_t occupied() const;
  // Whether the id's slot exists and still carries its version: false once the slot was
  // freed or reused. Takes the lock shared.
  bool holds(EntityId id) const;

 private:
  struct Slot {
    Slot(uint64_t count_or_next, uint32_t version) : count(count_or_next), version(version) {}
    Slot(Slot&& other) noexcept
        : count(other.count.load(std::memory_order_relaxed)), version(other.version) {}
    // The handle count while occupied; the next free index while vacant.
    std::atomic<uint64_t> count;
    // Odd while occupied.
    uint32_t version;
  };

  // The slot of a live id, or null when the id is gone or its slot was reused.
  Slot* live_slot(EntityId id);
  void free_slot(EntityId id);

  mutable UpgradableRwLock lock_;
  std::vector<Slot> counts_;
  uint32_t free_head_ = 1;  // equal to the table's length when no slot is free
  uint32_t occupied_ = 0;
  std::vector<EntityId> dropped_entity_ids_;
};

}  // namespace brix
