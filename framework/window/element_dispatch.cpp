#include "framework/key_dispatch/element_dispatch.h"

#include "framework/window/window.h"

namespace brix {

ElementKeyListeners::ElementKeyListeners() = default;
ElementKeyListeners::ElementKeyListeners(ElementKeyListeners&&) noexcept = default;
ElementKeyListeners& ElementKeyListeners::operator=(ElementKeyListeners&&) noexcept = default;
ElementKeyListeners::~ElementKeyListeners() = default;

namespace {
// Moves the list out and leaves it empty (a moved-from vector need not be).
template <class T>
std::vector<T> take(std::vector<T>& list) {
  std::vector<T> taken;
  taken.swap(list);
  return taken;
}
}  // namespace

void register_element_dispatch(ElementKeyListeners& listeners, Window& window) {
  DispatchTree& tree = window.next_dispatch_tree();
  if (listeners.key_context) tree.set_key_context(*listeners.key_context);
  for (KeyDownListener& listener : take(listeners.key_down)) {
    tree.add_node_listener(typed_key_listener<KeyDownEvent>(std::move(listener)));
  }
  for (KeyUpListener& listener : take(listeners.key_up)) {
    tree.add_node_listener(typed_key_listener<KeyUpEvent>(std::move(listener)));
  }
  for (ModifiersChangedListener& listener : take(listeners.modifiers_changed)) {
    tree.add_modifiers_listener(std::move(listener));
  }
  for (DispatchNode::ActionEntry& entry : take(listeners.actions)) {
    tree.on_action(entry.action_type, std::move(entry.listener));
  }
}

}  // namespace brix
