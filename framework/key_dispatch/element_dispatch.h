#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "base/unique_function.h"
#include "framework/key_dispatch/dispatch_tree.h"

namespace brix {

class App;
class Window;

template <class E>
using TypedKeyListener = base::UniqueFunction<void(const E& event, DispatchPhase, Window&, App&)>;
using KeyDownListener = TypedKeyListener<KeyDownEvent>;
using KeyUpListener = TypedKeyListener<KeyUpEvent>;

// A key listener that sees only events of type E and ignores every other key event.
template <class E>
KeyListener typed_key_listener(TypedKeyListener<E> listener) {
  return std::make_shared<base::UniqueFunction<void(const PlatformInputEvent&, DispatchPhase, Window&, App&)>>(
      [listener = std::move(listener)](const PlatformInputEvent& event, DispatchPhase phase, Window& window,
                                       App& app) mutable {
        if (const E* typed = std::get_if<E>(&event)) listener(*typed, phase, window, app);
      });
}

// The keyboard side of an interactive element, as its builder collected it.
struct ElementKeyListeners {
  std::optional<KeyContext> key_context;
  std::vector<KeyDownListener> key_down;
  std::vector<KeyUpListener> key_up;
  std::vector<ModifiersChangedListener> modifiers_changed;
  std::vector<DispatchNode::ActionEntry> actions;

  ElementKeyListeners();
  ElementKeyListeners(ElementKeyListeners&&) noexcept;
  ElementKeyListeners& operator=(ElementKeyListeners&&) noexcept;
  ~ElementKeyListeners();
};

// Called by an interactive element's paint: gives the element's node in the next frame's
// dispatch tree its key context and moves its listeners there, leaving the lists empty.
void register_element_dispatch(ElementKeyListeners& listeners, Window& window);

}  // namespace brix
