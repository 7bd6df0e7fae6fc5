#include "framework/window/focus_map.h"

namespace brix {

FocusMap::FocusMap() : slots_(1) {}

FocusId FocusMap::reserve() {
  std::lock_guard lock(mutex_);
  uint32_t index = free_head_;
  if (index != 0) {
    free_head_ = slots_[index].next_free;
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  slots_[index].version += 1;
  return FocusId{index, slots_[index].version};
}

void FocusMap::release(FocusId id) {
  std::lock_guard lock(mutex_);
  released_.push_back(id);
}

std::vector<FocusId> FocusMap::free_released() {
  std::lock_guard lock(mutex_);
  std::vector<FocusId> released = std::move(released_);
  released_.clear();
  for (FocusId id : released) {
    Slot& slot = slots_[id.index];
    if (slot.version != id.version) continue;
    slot.version += 1;
    slot.next_free = free_head_;
    free_head_ = id.index;
  }
  return released;
}

}  // namespace brix
