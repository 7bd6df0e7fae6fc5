#include "framework/window/element_state.h"

#include <fmt/format.h>

#include "base/panic.h"

namespace brix {

void FrameElementStates::carry_over(FrameElementStates& next, FrameElementStates& rendered) {
  if (rendered.states.empty()) return;
  for (const ElementStateKey& key : next.accessed) {
    auto found = rendered.states.find(key);
    if (found == rendered.states.end()) continue;
    put_element_state(next, rendered.states.extract(found));
  }
}

void FrameElementStates::clear() {
  states.clear();
  accessed.clear();
}

ElementStateMap::node_type take_element_state(FrameElementStates& next, FrameElementStates& rendered,
                                              const GlobalElementId& id, TypeId type) {
  ElementStateKey key{id, type};
  next.accessed.push_back(key);
  if (auto found = next.states.find(key); found != next.states.end()) return next.states.extract(found);
  if (auto kept = rendered.states.find(key); kept != rendered.states.end()) return rendered.states.extract(kept);
  return {};
}

AnyBox put_element_state(FrameElementStates& next, ElementStateMap::node_type entry) {
  auto inserted = next.states.insert(std::move(entry));
  if (inserted.inserted) return AnyBox();
  // A state under the same key was put meanwhile: the new one replaces it.
  AnyBox displaced = std::move(inserted.position->second);
  inserted.position->second = std::move(inserted.node.mapped());
  return displaced;
}

void element_state_of_another_type(std::string_view requested) {
  base::fatal(fmt::format("invalid element state type for id, requested \"{}\"", requested));
}

void element_state_reentered() { base::fatal("reentrant call to with_element_state for the same state type and element id"); }

void element_state_not_returned() { base::fatal("you must return some state when you pass some element id"); }

}  // namespace brix
