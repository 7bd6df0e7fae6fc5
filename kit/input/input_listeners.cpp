/*
 * Wraps one child element and connects a text input to the window's keys, input method and focus.
 * `request_layout` moves the child into the layout state, and `prepaint` and `paint` reach it
 * there, so the three must run in that order. Painting compares the window's focus with the one
 * the state last noted and, while focused, registers the text handler and key listener before the
 * child paints.
 */
#include "kit/input/input_listeners.h"

#include <memory>

#include "framework/app/app.h"
#include "framework/window/window.h"
#include "framework/window/window_input_handler.h"
#include "kit/input/input_editing.h"

namespace brix_kit {

std::pair<brix::LayoutId, InputListeners::RequestLayoutState> InputListeners::request_layout(
    const std::optional<brix::GlobalElementId>&, brix::ElementWindow& window, brix::App& app) {
  RequestLayoutState state{std::move(child_)};
  // A moved-from optional still counts as holding a value, so it is reset to show that the child
  // has gone.
  child_.reset();
  brix::LayoutId layout = state.child->request_layout(window, app);
  return {layout, std::move(state)};
}

InputListeners::PrepaintState InputListeners::prepaint(const std::optional<brix::GlobalElementId>&,
                                                       brix::Bounds<brix::Pixels>, RequestLayoutState& state,
                                                       brix::ElementWindow& window, brix::App& app) {
  state.child->prepaint(window, app);
  return {};
}

void InputListeners::paint(const std::optional<brix::GlobalElementId>&, brix::Bounds<brix::Pixels>,
                           RequestLayoutState& layout_state, PrepaintState&, brix::ElementWindow& element_window,
                           brix::App& app) {
  brix::Window& window = brix::drawing_window(element_window, "a text input");
  const InputState& input = app.read_entity(state_);
  bool focused = input.is_focused(window);
  if (focused != input.was_focused()) {
    // `sync_focus` changes the entity and emits events, while `input` is still being read below,
    // so it is deferred. A second call with the same focus does nothing.
    window.defer(base::UniqueFunction<void(brix::ElementWindow&, brix::App&)>(
                     [state = state_, focused](brix::ElementWindow&, brix::App& app) {
                       app.update_entity(state, [&](InputState& input, brix::Context<InputState>& cx) {
                         input.sync_focus(focused, cx);
                       });
                     }),
                 app);
  }
  if (focused) {
    window.handle_input(input.focus_handle(), std::make_unique<brix::WindowInputHandler>(
                                                  brix::AsyncWindowContext(window.id(), app.async_handle()),
                                                  std::make_shared<InputTextHandler>(state_.downgrade())));
    window.add_key_listener([state = state_](const brix::PlatformInputEvent& event, brix::DispatchPhase phase,
                                             brix::ElementWindow&, brix::App& app) {
      const auto* down = std::get_if<brix::KeyDownEvent>(&event);
      // Acting in one phase alone keeps a single press from being applied more than once.
      if (!down || phase != brix::DispatchPhase::Bubble) return;
      bool handled = app.update_entity(state, [&](InputState& input, brix::Context<InputState>& cx) {
        return apply_input_key(down->keystroke, input, cx);
      });
      // Keys that `apply_input_key` refuses go on to other listeners.
      if (handled) app.stop_propagation();
    });
  }
  layout_state.child->paint(window, app);
}

}  // namespace brix_kit
