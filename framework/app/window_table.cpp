/*
 * Hands out window ids made of a slot index and a version, and keeps freed slots in a list
 * threaded through next_free. reserve makes the version odd and free makes it even, so an old id
 * stops matching as soon as its slot is freed. Lookups go through occupied_slot, which makes a
 * stale id harmless to get, take, put and free.
 */
#include "framework/app/window_table.h"

#include <limits>

#include "base/panic.h"
#include "framework/window/window.h"

namespace brix {

WindowTable::WindowTable() : slots_(1) {}

// Defined here, where Window is a complete type, as destroying the unique_ptrs requires.
WindowTable::~WindowTable() = default;

WindowId WindowTable::reserve() {
  uint32_t index;
  if (free_head_ != 0) {
    index = free_head_;
    free_head_ = slots_[index].next_free;
  } else {
    if (slots_.size() > std::numeric_limits<uint32_t>::max() - 1) base::fatal("too many windows");
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  // From even to odd: a new slot gets 1, a slot freed at 2 gets 3.
  slot.version += 1;
  slot.next_free = 0;
  ++occupied_;
  return WindowId{index, slot.version};
}

WindowTable::Slot* WindowTable::occupied_slot(WindowId id) {
  if (id.index == 0 || id.index >= slots_.size()) return nullptr;
  Slot& slot = slots_[id.index];
  return slot.version == id.version && (slot.version & 1) != 0 ? &slot : nullptr;
}

bool WindowTable::is_occupied(WindowId id) const {
  return const_cast<WindowTable*>(this)->occupied_slot(id) != nullptr;
}

Window* WindowTable::get(WindowId id) {
  Slot* slot = occupied_slot(id);
  // The window lives on the heap, so this pointer survives growth of the slot vector.
  return slot ? slot->window.get() : nullptr;
}

std::unique_ptr<Window> WindowTable::take(WindowId id) {
  Slot* slot = occupied_slot(id);
  // The slot's version is untouched, so put can return the window under the same id.
  return slot ? std::move(slot->window) : nullptr;
}

std::unique_ptr<Window> WindowTable::put(WindowId id, std::unique_ptr<Window> window) {
  Slot* slot = occupied_slot(id);
  if (slot == nullptr) return window;
  std::unique_ptr<Window> displaced = std::exchange(slot->window, std::move(window));
  // Read from the slot, since `window` was moved from above.
  slot->invalidator = slot->window ? slot->window->invalidator().get() : nullptr;
  return nullptr;
}

std::unique_ptr<Window> WindowTable::free(WindowId id) {
  Slot* slot = occupied_slot(id);
  if (slot == nullptr) return nullptr;
  std::unique_ptr<Window> window = std::move(slot->window);
  slot->version += 1;
  slot->next_free = free_head_;
  free_head_ = id.index;
  --occupied_;
  // The slot is already vacant when the caller destroys the window.
  return window;
}

std::vector<WindowId> WindowTable::ids() const {
  std::vector<WindowId> ids;
  for (uint32_t index = 1; index < slots_.size(); ++index) {
    if ((slots_[index].version & 1) != 0) ids.push_back(WindowId{index, slots_[index].version});
  }
  return ids;
}

std::vector<Window*> WindowTable::present() {
  std::vector<Window*> windows;
  for (Slot& slot : slots_) {
    if (slot.window) windows.push_back(slot.window.get());
  }
  return windows;
}

}  // namespace brix
