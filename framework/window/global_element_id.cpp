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

GlobalElementId GlobalIdInterner::intern(const ElementIdStack& stack) {
  uint64_t hash = stack.top_hash();
  const std::vector<ElementId>& path = stack.ids();
  auto [slot, inserted] = entries_.try_emplace(hash);
  Entry& entry = slot->second;
  bool same_path = !inserted && entry.id.size() == path.size() &&
                   (path.empty() || std::equal(path.begin(), path.end(), entry.id.path->begin()));
  // Paths whose hashes collide are told apart here: the later one takes the entry.
  if (!same_path) entry.id = GlobalElementId{std::make_shared<const std::vector<ElementId>>(path), hash};
  entry.last_draw = draw_;
  return entry.id;
}

void GlobalIdInterner::rotate() {
  std::erase_if(entries_, [&](const auto& item) { return item.second.last_draw != draw_; });
  ++draw_;
}

}  // namespace brix
