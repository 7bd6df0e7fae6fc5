#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/support/any_box.h"
#include "framework/support/dense_probe_map.h"
#include "framework/support/type_id.h"
#include "framework/window/global_element_id.h"

namespace brix {

// Under which name an element's state is kept: its path and the state's type.
struct ElementStateKey {
  GlobalElementId id;
  TypeId type;

  // Only a key without a path tests false: that marks a free slot of the state map.
  explicit operator bool() const { return id.path != nullptr; }
  friend bool operator==(const ElementStateKey&, const ElementStateKey&) = default;
};

struct ElementStateKeyHash {
  size_t operator()(const ElementStateKey& key) const {
    IdHasher hasher;
    hasher.write(key.id.hash);
    hasher.write(key.type.hash_value());
    return hasher.finish();
  }
};

struct ElementStateKeyEqual {
  bool operator()(const ElementStateKey& a, const ElementStateKey& b) const { return a == b; }
};

// A state box holds an std::optional<S>: empty while the state is out with its element. The
// states lie in the order their elements put them, so that the next draw of a steady tree,
// which takes them in that order again, reads them front to back.
using ElementStateMap = DenseProbeMap<ElementStateKey, AnyBox, ElementStateKeyHash, ElementStateKeyEqual>;
using ElementStateEntry = ElementStateMap::Entry;

// The element states one frame keeps, and which keys the draw that built it asked for.
struct FrameElementStates {
  ElementStateMap states;
  std::vector<ElementStateKey> accessed;

  // Moves every state the next frame asked for, and that is still in `rendered`, into
  // `next`: states of reused views, whose elements did not run, survive this way.
  static void carry_over(FrameElementStates& next, FrameElementStates& rendered);
  // Before a frame is built again: states nobody asked for are dropped, storage is kept.
  void clear();
};

// Takes the state under the key out of the frames (the next frame first), recording the
// key as accessed by the next frame. The entry moves as a whole, so that putting it back
// allocates nothing; its box is empty when no state was kept.
ElementStateEntry take_element_state(FrameElementStates& next, FrameElementStates& rendered, const GlobalElementId& id,
                                     TypeId type);
// Stores the entry in the next frame; answers the box it displaced.
AnyBox put_element_state(FrameElementStates& next, ElementStateEntry entry);
// Stores an entry that `take_element_state` gave, given what the next frame's states counted as
// added right after that take. The key was then in neither frame: unless a state was added
// meanwhile, it is added without looking for one to displace.
void put_back_element_state(FrameElementStates& next, ElementStateEntry entry, uint64_t additions_at_take);

[[noreturn]] void element_state_of_another_type(std::string_view requested);
[[noreturn]] void element_state_reentered();
[[noreturn]] void element_state_not_returned();

// Gives `f` the element's previous state and keeps the state it returns, for the next
// frame. `f(std::optional<S>)` answers (R, std::optional<S>); with an id, it must return a
// state. Without an id nothing is stored or recorded.
template <class S, class F>
auto with_element_state(FrameElementStates& next, FrameElementStates& rendered, const GlobalElementId* id, F&& f) {
  if (id == nullptr) {
    auto [result, ignored] = f(std::optional<S>());
    return std::move(result);
  }
  ElementStateEntry entry = take_element_state(next, rendered, *id, TypeId::of<S>());
  uint64_t additions = next.states.additions();
  if (entry.value) {
    auto* slot = entry.value.template get<std::optional<S>>();
    if (slot == nullptr) element_state_of_another_type(type_name<S>());
    if (!slot->has_value()) element_state_reentered();
    std::optional<S> previous = std::move(*slot);
    slot->reset();
    auto [result, state] = f(std::move(previous));
    if (!state) element_state_not_returned();
    *slot = std::move(state);
    put_back_element_state(next, std::move(entry), additions);
    return std::move(result);
  }
  auto [result, state] = f(std::optional<S>());
  if (!state) element_state_not_returned();
  entry.value = AnyBox::make<std::optional<S>>(std::move(state));
  put_back_element_state(next, std::move(entry), additions);
  return std::move(result);
}

}  // namespace brix
