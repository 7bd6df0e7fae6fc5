#include "framework/app/entity_ref_counts.h"

#include <limits>

#include "base/panic.h"

namespace brix {

EntityRefCounts::EntityRefCounts() { counts_.emplace_back(0, 0); }

EntityId EntityRefCounts::reserve() {
  ExclusiveLockGuard guard(lock_);
  uint32_t index;
  if (free_head_ < counts_.size()) {
    index = free_head_;
    Slot& slot = counts_[index];
    free_head_ = static_cast<uint32_t>(slot.count.load(std::memory_order_relaxed));
    slot.version |= 1;
    slot.count.store(1, std::memory_order_relaxed);
  } else {
    if (counts_.size() == std::numeric_limits<uint32_t>::max()) {
      base::fatal("entity reference table is full");
    }
    index = static_cast<uint32_t>(counts_.size());
    counts_.emplace_back(1, 1);
    free_head_ = index + 1;
  }
  ++occupied_;
  return EntityId{index, counts_[index].version};
}

EntityRefCounts::Slot* EntityRefCounts::live_slot(EntityId id) {
  if (id.index >= counts_.size()) return nullptr;
  Slot& slot = counts_[id.index];
  return slot.version == id.version ? &slot : nullptr;
}

void EntityRefCounts::increment(EntityId id) {
  SharedLockGuard guard(lock_);
  Slot* slot = live_slot(id);
  if (slot == nullptr) base::fatal("detected over-release of a entity");
  uint64_t before = slot->count.fetch_add(1, std::memory_order_relaxed);
  if (before == 0) base::fatal("Detected over-release of a entity.");
}

void EntityRefCounts::decrement(EntityId id) {
  UpgradableLockGuard guard(lock_);
  Slot* slot = live_slot(id);
  if (slot == nullptr) base::fatal("detected over-release of a handle.");
  uint64_t before = slot->count.fetch_sub(1, std::memory_order_acq_rel);
  if (before == 0) base::fatal("Detected over-release of a entity.");
  if (before == 1) {
    guard.upgrade();
    dropped_entity_ids_.push_back(id);
  }
}

bool EntityRefCounts::try_increment(EntityId id) {
  SharedLockGuard guard(lock_);
  Slot* slot = live_slot(id);
  if (slot == nullptr) return false;
  uint64_t count = slot->count.load(std::memory_order_relaxed);
  do {
    // A released entity waiting to be taken is never revived.
    if (count == 0) return false;
  } while (!slot->count.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel,
                                              std::memory_order_relaxed));
  return true;
}

void EntityRefCounts::free_slot(EntityId id) {
  Slot* slot = live_slot(id);
  if (slot == nullptr || (id.version & 1) == 0) {
    base::fatal(fmt::format("released entity {} is not live in the reference table", id));
  }
  slot->count.store(free_head_, std::memory_order_relaxed);
  slot->version = id.version + 1;
  free_head_ = id.index;
  --occupied_;
}

void EntityRefCounts::take_dropped(base::UniqueFunction<void(EntityId)> on_freed) {
  ExclusiveLockGuard guard(lock_);
  std::vector<EntityId> dropped = std::move(dropped_entity_ids_);
  dropped_entity_ids_.clear();
  for (EntityId id : dropped) {
    free_slot(id);
    on_freed(id);
  }
}

uint32_t EntityRefCounts::occupied() const {
  SharedLockGuard guard(lock_);
  return occupied_;
}

bool EntityRefCounts::holds(EntityId id) const {
  SharedLockGuard guard(lock_);
  return id.index < counts_.size() && counts_[id.index].version == id.version;
}

}  // namespace brix
