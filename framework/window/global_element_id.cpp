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

const GlobalElementId* GlobalIdInterner::find(const Map& map, uint64_t hash, const std::vector<ElementId>& path) {
  auto found = map.find(hash);
  if (found == map.end()) return nullptr;
  const GlobalElementId& id = found->second;
  if (id.size() != path.size()) return nullptr;
  if (!path.empty() && !std::equal(path.begin(), path.end(), id.path->begin())) return nullptr;
  return &id;
}

GlobalElementId GlobalIdInterner::intern(const ElementIdStack& stack) {
  uint64_t hash = stack.top_hash();
  const std::vector<ElementId>& path = stack.ids();
  if (const GlobalElementId* id = find(current_, hash, path)) return *id;
  if (const GlobalElementId* id = find(previous_, hash, path)) {
    GlobalElementId kept = *id;
    current_.insert_or_assign(hash, kept);
    return kept;
  }
  GlobalElementId made{std::make_shared<const std::vector<ElementId>>(path), hash};
  current_.insert_or_assign(hash, made);
  return made;
}

void GlobalIdInterner::rotate() {
  previous_.clear();
  std::swap(previous_, current_);
}

}  // namespace brix
