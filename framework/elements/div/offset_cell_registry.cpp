/*
 * Maps a scroll state's address to a weak reference to that state and the offset cell of its
 * layer; lookups read the shared cell, so they see each later move without a new entry.
 */
#include "framework/elements/div/offset_cell_registry.h"

#include <unordered_map>
#include <utility>

namespace brix::offset_cell_registry {
namespace {

struct Entry {
  // The address alone could name a newer state made where a dropped one lay.
  std::weak_ptr<const void> scroll_state;
  OffsetCell cell;
};

struct Registry {
  std::unordered_map<const void*, Entry> entries;
  uint64_t generation = 0;
};

Registry& registry() {
  thread_local Registry r;
  return r;
}

}  // namespace

void enter(const std::shared_ptr<const void>& scroll_state, OffsetCell cell) {
  // Replaces an older entry, so the layer entered last counts.
  registry().entries.insert_or_assign(scroll_state.get(), Entry{scroll_state, std::move(cell)});
}

void remove(const void* scroll_state) { registry().entries.erase(scroll_state); }

Point<Pixels> translation(const void* scroll_state) {
  auto& entries = registry().entries;
  auto found = entries.find(scroll_state);
  if (found == entries.end() || !found->second.cell) return {};
  std::shared_ptr<const void> owner = found->second.scroll_state.lock();
  // A gone state locks to null, which differs from the address asked for, so its leftover entry
  // answers (0, 0).
  if (owner.get() != scroll_state) return {};
  return *found->second.cell;
}

void sweep() {
  Registry& r = registry();
  std::erase_if(r.entries, [](const auto& entry) { return entry.second.scroll_state.expired(); });
  // Counts up even when nothing was dropped.
  ++r.generation;
}

uint64_t generation() { return registry().generation; }

size_t entry_count() { return registry().entries.size(); }

}  // namespace brix::offset_cell_registry
