#pragma once

#include <optional>

#include "framework/elements/element_window.h"
#include "framework/window/a11y_tree_builder.h"

namespace brix {

struct Interactivity;

// The node id of the element with this global id.
inline A11yNodeId a11y_node_id(const GlobalElementId& id) { return id.hash; }

// An element with a focus handle registers it while its dispatch node is set up: with the
// dispatch tree, and, while a tool listens, as the focusable (and maybe focused) element its
// node stands for.
void a11y_register_element(ElementWindow& window, FocusId focus, std::optional<A11yNodeId> node);

// An element's node, open while the scope lasts when the element has one this frame.
class A11yNodeScope {
 public:
  A11yNodeScope(Interactivity& interactivity, const std::optional<GlobalElementId>& id, const Bounds<Pixels>& bounds,
                ElementWindow& window);
  A11yNodeScope(const A11yNodeScope&) = delete;
  A11yNodeScope& operator=(const A11yNodeScope&) = delete;
  ~A11yNodeScope();

 private:
  Interactivity& interactivity_;
  const std::optional<GlobalElementId>& id_;
  ElementWindow& window_;
  bool opened_;
};

}  // namespace brix
