/*
 * Keeps counted slots under ids made of an index and a version, together with the handles that
 * count them. A slot is live while its count is above zero, then queued at zero, then freed onto a
 * list for reuse under a new version. Retaining takes the lock shared because it alters only an
 * atomic count; releasing upgrades its lock only to queue an id; the other operations take it
 * exclusively.
 */
#include "framework/focus/focus_map.h"

#include <utility>

#include "base/panic.h"

namespace brix {

// With index 0 occupied by a placeholder, 0 can also mark the end of the free list.
FocusMap::FocusMap() { slots_.emplace_back(); }

// The caller must hold the lock. The pointer outlives later insertions, as a deque does not move
// its elements when it grows at the end.
FocusMap::Slot* FocusMap::find(FocusId id) {
  if (id.index == 0 || id.index >= slots_.size()) return nullptr;
  Slot& slot = slots_[id.index];
  return slot.version == id.version ? &slot : nullptr;
}

FocusId FocusMap::insert() {
  ExclusiveLockGuard guard(lock_);
  uint32_t index = free_head_;
  if (index != 0) {
    free_head_ = slots_[index].next_free;
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  // Turns an even version odd: 0 becomes 1 on first use, and a slot freed at 2 comes back as 3.
  slot.version += 1;
  slot.ref_count.store(1, std::memory_order_relaxed);
  slot.tab_index = 0;
  slot.tab_stop = false;
  return FocusId{index, slot.version};
}

std::optional<FocusMap::Counted> FocusMap::retain(FocusId id) {
  SharedLockGuard guard(lock_);
  Slot* slot = find(id);
  if (slot == nullptr) return std::nullopt;
  uint64_t count = slot->ref_count.load(std::memory_order_relaxed);
  // A count that reached zero stays there: its id waits to be freed.
  do {
    // A failed exchange reloads `count`, so zero is tested again before each attempt. A plain
    // increment could revive a slot already queued for freeing.
    if (count == 0) return std::nullopt;
  } while (!slot->ref_count.compare_exchange_weak(count, count + 1, std::memory_order_relaxed));
  return Counted{slot->tab_index, slot->tab_stop};
}

void FocusMap::release(FocusId id) {
  UpgradableLockGuard guard(lock_);
  Slot* slot = find(id);
  if (slot == nullptr) base::fatal("focus handle missing");
  uint64_t count = slot->ref_count.load(std::memory_order_relaxed);
  do {
    if (count == 0) base::fatal("over-released focus handle");
  } while (!slot->ref_count.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel));
  // `count` holds the value before the decrement, so 1 means this call reached zero. Just one
  // thread can see that, which queues the id once.
  if (count != 1) return;
  // The queue is a plain vector and needs the exclusive lock.
  guard.upgrade();
  released_.push_back(id);
}

void FocusMap::set_tab_index(FocusId id, int64_t tab_index) {
  ExclusiveLockGuard guard(lock_);
  if (Slot* slot = find(id)) slot->tab_index = tab_index;
}

void FocusMap::set_tab_stop(FocusId id, bool tab_stop) {
  ExclusiveLockGuard guard(lock_);
  if (Slot* slot = find(id)) slot->tab_stop = tab_stop;
}

void FocusHandle::set_tab_index(int64_t tab_index) {
  // Clones made earlier keep their own old copy; a handle made later by `for_id` gets the slot's
  // value.
  tab_index_ = tab_index;
  if (map_) map_->set_tab_index(id_, tab_index);
}

void FocusHandle::set_tab_stop(bool tab_stop) {
  tab_stop_ = tab_stop;
  if (map_) map_->set_tab_stop(id_, tab_stop);
}

std::vector<FocusId> FocusMap::free_released() {
  ExclusiveLockGuard guard(lock_);
  std::vector<FocusId> released = std::exchange(released_, {});
  for (FocusId id : released) {
    Slot* slot = find(id);
    if (slot == nullptr) continue;
    // Makes the version even, so ids still held elsewhere stop matching. The slot then goes to the
    // head of the list: freeing 3 and then 5 hands out 5 first.
    slot->version += 1;
    slot->next_free = free_head_;
    free_head_ = id.index;
  }
  return released;
}

// `id_` is declared before `map_`, so the insertion runs before the pointer is moved away.
// Swapping the two members would break this.
FocusHandle::FocusHandle(std::shared_ptr<FocusMap> map) : id_(map->insert()), map_(std::move(map)) {}

FocusHandle::FocusHandle(FocusId id, std::shared_ptr<FocusMap> map, FocusMap::Counted counted)
    : id_(id), map_(std::move(map)), tab_index_(counted.tab_index), tab_stop_(counted.tab_stop) {}

std::optional<FocusHandle> FocusHandle::for_id(FocusId id, const std::shared_ptr<FocusMap>& map) {
  std::optional<FocusMap::Counted> counted = map->retain(id);
  if (!counted) return std::nullopt;
  // Hands over the count taken by `retain`; the private constructor adds none.
  return FocusHandle(id, map, *counted);
}

FocusHandle::FocusHandle(const FocusHandle& other)
    : id_(other.id_), map_(other.map_), tab_index_(other.tab_index_), tab_stop_(other.tab_stop_) {
  // A live handle always counts its slot, so the slot must still be countable.
  if (map_ && !map_->retain(id_)) base::fatal("cloned a focus handle whose slot is no longer counted");
}

FocusHandle& FocusHandle::operator=(const FocusHandle& other) {
  // The temporary counts the new slot before the old one is released, so assigning between two
  // handles on one slot cannot bring its count to zero.
  if (this != &other) *this = FocusHandle(other);
  return *this;
}

// The source is left with a null map, so its destructor releases nothing and the count is
// unchanged.
FocusHandle::FocusHandle(FocusHandle&& other) noexcept
    : id_(other.id_), map_(std::move(other.map_)), tab_index_(other.tab_index_), tab_stop_(other.tab_stop_) {}

FocusHandle& FocusHandle::operator=(FocusHandle&& other) noexcept {
  if (this != &other) {
    release();
    id_ = other.id_;
    map_ = std::move(other.map_);
    tab_index_ = other.tab_index_;
    tab_stop_ = other.tab_stop_;
  }
  return *this;
}

FocusHandle::~FocusHandle() { release(); }

void FocusHandle::release() {
  if (!map_) return;
  map_->release(id_);
  map_.reset();
}

}  // namespace brix
