#pragma once

#include <optional>

#include "framework/app/entity_handle.h"
#include "framework/elements/div/div.h"
#include "framework/geometry/geometry.h"
#include "framework/window/element_id.h"
#include "kit/input/input_state.h"

namespace brix {
class App;
class Window;
}  // namespace brix

namespace brix_kit {

// A single-line text input drawing its state: the value (or the placeholder while it is
// empty), the selection, the input method's composition underlined, and the blinking caret
// while it holds the focus. It fills its container's width unless given one.
class TextInput {
 public:
  TextInput(brix::ElementId id, brix::Entity<InputState> state) : id_(std::move(id)), state_(std::move(state)) {}

  TextInput&& width(brix::Pixels width) && {
    width_ = width;
    return std::move(*this);
  }
  // Neither focus nor edits; drawn dimmed.
  TextInput&& disabled(bool disabled) && {
    disabled_ = disabled;
    return std::move(*this);
  }

  // The increase and decrease controls of a number input.
  TextInput&& step_controls() && {
    step_controls_ = true;
    return std::move(*this);
  }

  brix::AnyElement render(brix::Window& window, brix::App& app) &&;

 private:
  brix::ElementId id_;
  brix::Entity<InputState> state_;
  std::optional<brix::Pixels> width_;
  bool disabled_ = false;
  bool step_controls_ = false;
};

// A text input in number mode: the value with increase and decrease controls beside it,
// 128 px wide. The owner parses, clamps and steps the value on the input's events.
TextInput number_input(brix::ElementId id, brix::Entity<InputState> state);

}  // namespace brix_kit
