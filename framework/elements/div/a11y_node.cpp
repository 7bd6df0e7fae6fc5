// What an interactive element shows assistive tools: its node, its focus registration and
// the actions its node offers.
#include "framework/elements/div/a11y_node.h"

#include <algorithm>
#include <string>

#include "framework/elements/div/interactivity.h"

namespace brix {
namespace {

// An unset source leaves the target as it was, instead of clearing it.
template <class T>
void copy_if_set(const std::optional<T>& from, std::optional<T>& to) {
  if (from) to = *from;
}

// Copies the text out, since the node's properties hold std::string and not SharedString.
void copy_if_set(const std::optional<SharedString>& from, std::optional<std::string>& to) {
  if (from) to = std::string(from->view());
}

// Keeps each action listed once: an element with both a click listener and a handler for the click
// action offers click a single time.
void add_action(A11yNode& node, A11yAction action) {
  if (std::find(node.actions.begin(), node.actions.end(), action) == node.actions.end()) node.actions.push_back(action);
}

}  // namespace

void a11y_register_element(ElementWindow& window, FocusId focus, std::optional<A11yNodeId> node) {
  // Comes before the check for a tree builder, so the element is registered as focusable even when
  // no tool listens.
  window.register_focusable(focus);
  A11yTreeBuilder* a11y = window.a11y_tree();
  if (!a11y) return;
  bool focused = focus == window.focused_id();
  if (node) {
    a11y->set_focusable(*node, focus);
    if (focused) a11y->set_focus(*node);
  } else if (focused) {
    // Without a node there is nothing to set the focus on, so the builder is told which focus has
    // none and why.
    a11y->note_focus_without_node(focus, "it has no element id");
  }
}

// Fills in the name, properties and actions; the role and bounds are set by push_a11y_node.
void Interactivity::build_a11y_node(A11yNode& node) const {
  if (a11y_props) {
    const A11yProps& p = *a11y_props;
    host::a11y::Properties& to = node.properties;
    copy_if_set(p.numeric_value, to.numeric_value);
    copy_if_set(p.min_numeric_value, to.min_numeric_value);
    copy_if_set(p.max_numeric_value, to.max_numeric_value);
    copy_if_set(p.numeric_value_step, to.numeric_value_step);
    copy_if_set(p.level, to.level);
    copy_if_set(p.position_in_set, to.position_in_set);
    copy_if_set(p.size_of_set, to.size_of_set);
    copy_if_set(p.row_index, to.row_index);
    copy_if_set(p.column_index, to.column_index);
    copy_if_set(p.row_count, to.row_count);
    copy_if_set(p.column_count, to.column_count);
    copy_if_set(p.author_id, to.author_id);
    // The label becomes the node's name; the other fields go to its properties.
    if (p.label) node.name = std::string(p.label->view());
    copy_if_set(p.description, to.description);
    copy_if_set(p.keyboard_shortcut, to.keyboard_shortcut);
    copy_if_set(p.value, to.value);
    copy_if_set(p.placeholder, to.placeholder);
    copy_if_set(p.selected, to.selected);
    copy_if_set(p.expanded, to.expanded);
    copy_if_set(p.orientation, to.orientation);
    copy_if_set(p.toggled, to.toggled);
  }
  if (click_listeners && !click_listeners->empty()) add_action(node, A11yAction::click);
  if (tracked_focus_handle || focusable) add_action(node, A11yAction::focus);
  if (a11y_action_handlers) {
    // Only the actions are listed here. register_a11y_action_handlers moves the handlers away
    // during paint, so the node must be built before that.
    for (const auto& [action, handler] : *a11y_action_handlers) add_action(node, action);
  }
}

std::optional<A11yNodeId> Interactivity::push_a11y_node(const std::optional<GlobalElementId>& id,
                                                        const Bounds<Pixels>& bounds, ElementWindow& window) const {
  A11yTreeBuilder* a11y = window.a11y_tree();
  // An element gets a node only while a builder exists and it has both an id and a role other than
  // the generic container.
  if (!a11y || !id || !role || *role == host::a11y::Role::generic_container) return std::nullopt;
  A11yNodeId node_id = a11y_node_id(*id);
  double s = window.scale_factor();
  A11yNode node;
  node.role = *role;
  // The rectangle holds two corners, scaled: an x of 10 and a width of 20 at scale 2 give 20 and
  // 60. The builder's set_bounds gets the unscaled bounds.
  node.bounds = host::a11y::Rect{bounds.origin.x.value * s, bounds.origin.y.value * s,
                                 (bounds.origin.x.value + bounds.size.width.value) * s,
                                 (bounds.origin.y.value + bounds.size.height.value) * s};
  build_a11y_node(node);
  a11y->set_bounds(node_id, bounds);
  // A refused push leaves nothing open, so the scope must not pop.
  if (!a11y->push_node(node_id, std::move(node))) return std::nullopt;
  return node_id;
}

// Call only after a push that succeeded: the builder is used without a check.
void Interactivity::pop_a11y_node(const std::optional<GlobalElementId>& id, ElementWindow& window) {
  A11yTreeBuilder& a11y = *window.a11y_tree();
  if (id && a11y_node_hook) {
    A11ySubtreeBuilder subtree(a11y);
    // Runs while the node is still open, and is taken out first so that it runs once at most.
    std::exchange(a11y_node_hook, nullptr)(subtree);
  }
  a11y.pop_node();
}

// Keeps references to all but the bounds, so the id, interactivity and window must outlive the
// scope.
A11yNodeScope::A11yNodeScope(Interactivity& interactivity, const std::optional<GlobalElementId>& id,
                             const Bounds<Pixels>& bounds, ElementWindow& window)
    : interactivity_(interactivity),
      id_(id),
      window_(window),
      opened_(interactivity.push_a11y_node(id, bounds, window).has_value()) {}

A11yNodeScope::~A11yNodeScope() {
  if (opened_) interactivity_.pop_a11y_node(id_, window_);
}

void Interactivity::register_a11y_action_handlers(const std::optional<GlobalElementId>& id, ElementWindow& window) {
  A11yTreeBuilder* a11y = window.a11y_tree();
  if (!a11y || !id || !a11y_action_handlers) return;
  // Taking the list means a second call registers nothing.
  std::unique_ptr<std::vector<std::pair<A11yAction, A11yActionHandler>>> taken = std::move(a11y_action_handlers);
  for (auto& [action, handler] : *taken) {
    a11y->register_action_handler(a11y_node_id(*id), action, std::move(handler));
  }
}

}  // namespace brix
