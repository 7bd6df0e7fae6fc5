/*
 * Keeps the id path of the element being built and turns it into a shared, interned copy.
 * Interning looks the path up by its running hash and stamps the entry with the current draw, and
 * rotate drops entries without that stamp.
 */
#include "framework/window/global_element_id.h"

#include <algorithm>

namespace brix {

namespace {
// Ordinary element trees are not deeper than this, so building one never grows the stacks.
constexpr size_t kPathCapacity = 32;
}  // namespace

ElementIdStack::ElementIdStack() {
  ids_.reserve(kPathCapacity);
  hashes_.reserve(kPathCapacity);
}

void ElementIdStack::push(ElementId id) {
  // Seeding with the parent's hash makes the new one cover the whole path.
  IdHasher hasher(top_hash());
  id.hash_into(hasher);
  hashes_.push_back(hasher.finish());
  ids_.push_back(std::move(id));
}

void ElementIdStack::pop() {
  if (ids_.empty()) return;
  ids_.pop_back();
  hashes_.pop_back();
}

GlobalIdInterner::GlobalIdInterner() = default;

bool GlobalIdInterner::SamePath::operator()(const Interned& interned, const ElementIdStack& stack) const {
  const std::vector<ElementId>& path = stack.ids();
  // Equal hashes may collide, so the ids decide; sizes must match before std::equal reads both.
  return interned.id.hash == stack.top_hash() && interned.id.size() == path.size() &&
         std::equal(path.begin(), path.end(), interned.id.path->begin());
}

GlobalElementId GlobalIdInterner::intern(const ElementIdStack& stack) {
  uint64_t hash = stack.top_hash();
  // Must match SlotHash, or find would probe the wrong slots.
  size_t slot_hash = IdHasher::hash_word(hash);
  if (size_t found = entries_.find(stack, slot_hash); found != decltype(entries_)::npos) {
    auto& entry = entries_.at(found);
    entry.value = draw_;
    return entry.key.id;
  }
  GlobalElementId id{std::make_shared<const std::vector<ElementId>>(stack.ids()), hash};
  entries_.add({Interned{id}, draw_}, slot_hash);
  return id;
}

void GlobalIdInterner::rotate() {
  // Erase before counting up: afterwards no stamp would equal draw_ and every entry would go.
  entries_.erase_if([&](const auto& entry) { return entry.value != draw_; });
  ++draw_;
}

}  // namespace brix
