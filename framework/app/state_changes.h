#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "framework/window/global_element_id.h"

namespace brix {

// A change of a shared state (a list's scroll position): the element that owns the state,
// when known, and the state's version cell (by its id).
struct StateChange {
  std::optional<GlobalElementId> owner;
  uint64_t cell = 0;
  friend bool operator==(const StateChange&, const StateChange&) = default;
};

// The shared-state changes made on this thread since the layer checks last looked. Code
// that changes a shared state bumps its cell and appends the change.
class StateChangeQueue {
 public:
  static StateChangeQueue& current();
  void push(StateChange change) { changes_.push_back(std::move(change)); }
  std::vector<StateChange> take() { return std::exchange(changes_, {}); }

 private:
  std::vector<StateChange> changes_;
};

}  // namespace brix
