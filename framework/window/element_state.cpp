#include "framework/window/element_state.h"

#include <fmt/format.h>

#include "base/panic.h"

namespace brix {

namespace {

// A key with no path at all names the same element as the interned empty path; it gets a
// path of its own so that it never reads as a free slot.
ElementStateKey key_of(const GlobalElementId& id, TypeId type) {
  static const auto kEmptyPath = std::make_shared<const std::vector<ElementId>>();
  ElementStateKey key{id, type};
  if (!key.id.path) key.id.path = kEmptyPath;
  return key;
}

}  // namespace

void FrameElementStates::carry_over(FrameElementStates& next, FrameElementStates& rendered) {
  for (const ElementStateKey& key : next.accessed) {
    if (rendered.states.empty()) return;
    size_t found = rendered.states.find(key, ElementStateKeyHash()(key));
    if (found == ElementStateMap::npos) continue;
    put_element_state(next, rendered.states.take(found));
  }
}

void FrameElementStates::clear() {
  states.clear();
  accessed.clear();
}

ElementStateEntry take_element_state(FrameElementStates& next, FrameElementStates& rendered,
                                     const GlobalElementId& id, TypeId type) {
  ElementStateKey key = key_of(id, type);
  size_t hash = ElementStateKeyHash()(key);
  // The rendered frame is asked first: a steady tree finds every state there, in the order the
  // last draw put them, so the lookup reads that frame front to back. A key is never in both
  // frames during a draw (its first take empties it from the rendered frame before it is put
  // into the next one), so taking from whichever holds it gives the same answer as asking the
  // next frame first.
  ElementStateEntry entry;
  if (size_t kept = rendered.states.find(key, hash); kept != ElementStateMap::npos) {
    entry = rendered.states.take(kept);
  } else if (size_t found = next.states.find(key, hash); found != ElementStateMap::npos) {
    entry = next.states.take(found);
  } else {
    entry.key = key;
  }
  next.accessed.push_back(std::move(key));
  return entry;
}

AnyBox put_element_state(FrameElementStates& next, ElementStateEntry entry) {
  size_t hash = ElementStateKeyHash()(entry.key);
  // A state under the same key was put meanwhile: the new one replaces it.
  if (size_t found = next.states.find(entry.key, hash); found != ElementStateMap::npos) {
    return std::exchange(next.states.at(found).value, std::move(entry.value));
  }
  next.states.add(std::move(entry), hash);
  return AnyBox();
}

void put_back_element_state(FrameElementStates& next, ElementStateEntry entry, uint64_t additions_at_take) {
  if (next.states.additions() != additions_at_take) {
    put_element_state(next, std::move(entry));
    return;
  }
  size_t hash = ElementStateKeyHash()(entry.key);
  next.states.add(std::move(entry), hash);
}

void element_state_of_another_type(std::string_view requested) {
  base::fatal(fmt::format("invalid element state type for id, requested \"{}\"", requested));
}

void element_state_reentered() { base::fatal("reentrant call to with_element_state for the same state type and element id"); }

void element_state_not_returned() { base::fatal("you must return some state when you pass some element id"); }

}  // namespace brix
