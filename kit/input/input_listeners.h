#pragma once

#include <optional>
#include <utility>

#include "framework/app/entity_handle.h"
#include "framework/elements/element.h"
#include "kit/input/input_state.h"

namespace brix_kit {

// Around an enabled input's box: while it paints, the input hears the keys and the text typed
// into the focused box (its listeners stand above the box in the key dispatch path), and
// notes the focus coming and going.
class InputListeners {
 public:
  struct RequestLayoutState {
    std::optional<brix::AnyElement> child;
  };
  using PrepaintState = std::monostate;

  InputListeners(brix::Entity<InputState> state, brix::AnyElement child)
      : state_(std::move(state)), child_(std::move(child)) {}

  std::optional<brix::ElementId> id() const { return std::nullopt; }
  std::pair<brix::LayoutId, RequestLayoutState> request_layout(const std::optional<brix::GlobalElementId>&,
                                                               brix::ElementWindow& window, brix::App& app);
  PrepaintState prepaint(const std::optional<brix::GlobalElementId>&, brix::Bounds<brix::Pixels>,
                         RequestLayoutState& state, brix::ElementWindow& window, brix::App& app);
  void paint(const std::optional<brix::GlobalElementId>&, brix::Bounds<brix::Pixels>, RequestLayoutState& state,
             PrepaintState&, brix::ElementWindow& window, brix::App& app);

 private:
  brix::Entity<InputState> state_;
  std::optional<brix::AnyElement> child_;
};

}  // namespace brix_kit
