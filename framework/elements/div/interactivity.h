#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/borrow_cell.h"
#include "framework/elements/div/a11y_props.h"
#include "framework/elements/div/drag_drop.h"
#include "framework/elements/div/listeners.h"
#include "framework/elements/div/scroll_handle.h"
#include "framework/elements/div/tooltip.h"
#include "framework/elements/element_window.h"
#include "framework/style/style.h"
#include "framework/support/function_ref.h"
#include "framework/support/shared_string.h"
#include "framework/window/a11y_tree_builder.h"

namespace brix {

class App;

// Whether the group's element or this element is pressed.
struct ElementClickedState {
  bool group = false;
  bool element = false;
};
// The hover state the mouse-move listener last recorded.
struct ElementHoverState {
  bool group = false;
  bool element = false;
};

// A modifier-free Enter or Space pressed while the element was focused, and the window's
// focus generation then: its release clicks the element unless the focus moved meanwhile.
struct KeyboardClickState {
  bool pressed = false;
  uint64_t focus_generation = 0;
};

// The state's cell, made empty on first use.
template <class T>
const std::shared_ptr<base::BorrowCell<T>>& cell_or_new(std::shared_ptr<base::BorrowCell<T>>& cell) {
  if (!cell) cell = std::make_shared<base::BorrowCell<T>>();
  return cell;
}

// What an element with an id keeps from frame to frame; every field starts unset.
struct InteractiveElementCells {
  std::shared_ptr<base::BorrowCell<ElementClickedState>> clicked_state;
  std::shared_ptr<base::BorrowCell<ElementHoverState>> hover_state;
  std::shared_ptr<base::BorrowCell<bool>> hover_listener_state;
  // The press that may become a click.
  std::shared_ptr<base::BorrowCell<std::optional<MouseDownEvent>>> pending_mouse_down;
  std::shared_ptr<base::BorrowCell<KeyboardClickState>> keyboard_click_state;
  std::shared_ptr<ScrollOffsetCell> scroll_offset;
  std::shared_ptr<ScrollAxisLockCell> scroll_axis_lock;
  std::shared_ptr<ActiveTooltipCell> active_tooltip;
  // The shown tooltip was opened by a long press and stays while the press lasts.
  std::shared_ptr<base::BorrowCell<bool>> tooltip_long_press;
  std::optional<FocusHandle> focus_handle;
};

// The element's state as the window keeps it between frames: its cells behind one pointer,
// because each of the three phases takes the state out and puts it back, and a pointer
// moves cheaper than ten cells.
struct InteractiveElementState {
  std::unique_ptr<InteractiveElementCells> cells = std::make_unique<InteractiveElementCells>();
};

// A style that applies while the named group's element is hovered or pressed.
struct GroupStyle {
  SharedString group;
  std::unique_ptr<StyleRefinement> style;
};

// Everything of an interactive element but its children: its styles per state, focus and
// scrolling. Shared by the elements that react to the pointer.
struct Interactivity {
  // Out of line, and provided: a defaulted one would have every record zeroed whole before
  // its members are set.
  Interactivity();
  ~Interactivity();

  // The request this element filed for its tooltip in this frame's prepaint.
  std::optional<uint64_t> tooltip_id;
  std::optional<int64_t> tab_index;
  // How long the pointer rests before the tooltip shows; unset is the default delay.
  std::optional<Duration> tooltip_delay;
  std::optional<FocusHandle> tracked_focus_handle;
  std::optional<ElementId> element_id;
  std::optional<SharedString> group;
  // In place: a div is built by the thousand each frame, and its record lives in the arena.
  StyleRefinement base_style;
  Size<Pixels> content_size;
  std::optional<ScrollHandle> tracked_scroll_handle;
  // Receives the element's bounds, less the element offset in force, at each prepaint: where
  // the element lies in its scrolled content.
  std::shared_ptr<base::BorrowCell<Bounds<Pixels>>> scroll_anchor;
  std::shared_ptr<ScrollOffsetCell> scroll_offset;
  std::shared_ptr<ScrollAxisLockCell> scroll_axis_lock;
  std::unique_ptr<StyleRefinement> focus_style;
  std::unique_ptr<StyleRefinement> in_focus_style;
  std::unique_ptr<StyleRefinement> focus_visible_style;
  std::unique_ptr<StyleRefinement> hover_style;
  std::unique_ptr<GroupStyle> group_hover_style;
  std::unique_ptr<StyleRefinement> active_style;
  std::unique_ptr<GroupStyle> group_active_style;
  // Styles while a drag of the type is over this element, or over the group's element.
  std::unique_ptr<std::vector<std::pair<TypeId, DragOverStyle>>> drag_over_styles;
  std::unique_ptr<std::vector<std::pair<TypeId, GroupStyle>>> group_drag_over_styles;
  // When it answers false for the dragged value, no drag-over style applies and a drop
  // discards the drag.
  DropPredicate can_drop;
  std::unique_ptr<std::vector<std::pair<TypeId, DropListener>>> drop_listeners;
  std::unique_ptr<DragSource> drag_listener;
  PointerListenerLists pointer_listeners;
  // Clicks pressed with the left button (and keyboard clicks), and with any other button.
  std::unique_ptr<std::vector<ClickListener>> click_listeners;
  std::unique_ptr<std::vector<ClickListener>> aux_click_listeners;
  HoverListener hover_listener;
  std::unique_ptr<TooltipSource> tooltip_builder;
  // What assistive tools may ask of the element's node, besides the click and focus its
  // listeners and focus handle give it.
  std::unique_ptr<std::vector<std::pair<A11yAction, A11yActionHandler>>> a11y_action_handlers;
  // Edits the element's node once, after the element prepainted.
  base::UniqueFunction<void(A11ySubtreeBuilder&)> a11y_node_hook;
  std::unique_ptr<A11yProps> a11y_props;
  // An element with an id and a role (other than the generic container) has a node.
  std::optional<host::a11y::Role> role;
  // The node claims to be the active descendant of the focused node.
  bool a11y_active_descendant = false;
  // The hover listener judges hover by the raw hit test.
  bool hover_by_hit_test = false;
  bool focusable = false;
  // The element opens a tab group with its tab index around its descendants' stops.
  bool tab_group = false;
  bool tab_stop = false;
  bool active = false;
  std::optional<bool> hovered;
  uint8_t hitbox_behavior = 0;
  std::optional<uint8_t> window_control;
  // The defaults refined by the base style, made by the frame's first style computation: the
  // base style stays as built while the element is drawn, so later phases start from it.
  mutable std::optional<Style> resting_style;
  // The resting style with the state styles that held at the last computation, when any did.
  mutable std::optional<Style> state_style;

  // The frame's style: the base style refined, lowest first, by the in-focus, focus,
  // focus-visible, group-hover, hover, group-active and active styles that hold now. The
  // answer lives in this record until the next computation.
  const Style& compute_style(std::optional<uint64_t> hitbox, InteractiveElementCells* state, ElementWindow& window,
                             App& app) const;
  // Whether any style but the resting one can apply, or the drag-over step has a predicate
  // to ask.
  bool has_state_styles() const;
  // Over the element's hitbox, hands `apply` the drag-over styles of the value being dragged.
  void apply_drag_over_styles(FunctionRef<void(const StyleRefinement&)> apply, uint64_t hitbox, ElementWindow& window,
                              App& app) const;
  // The style's cursor over the hitbox, or, during a drag that carries a cursor, that one over
  // the whole window.
  void request_cursor(const Style& style, uint64_t hitbox, ElementWindow& window, App& app) const;
  // Readies the state for this frame (pressed state dropped under a drag, the focus handle
  // of a focusable element, the scroll offset of a scrolling one) and computes the style.
  const Style& prepare_for_layout(const std::optional<GlobalElementId>& id, ElementWindow& window, App& app);
  // Whether anything can use a hitbox of this element.
  bool should_insert_hitbox(const Style& style) const;
  // The scroll offset of this frame, clamped to the content (Div prepaint).
  Point<Pixels> clamp_scroll_offset(const Bounds<Pixels>& bounds, const Style& style, ElementWindow& window) const;
  // Registers the frame's listeners of the element over its hitbox, consuming the listener
  // lists: focus on press, the per-kind lists, hover and group-hover state, drops, clicks by
  // the mouse and (while focused) by the keyboard, the drag start, the hover listener, the
  // tooltip and the pressed state.
  void paint_listeners(const Hitbox& hitbox, InteractiveElementCells* state, ElementWindow& window, App& app);
  // While the element's group hitbox is painted, tells the view when its hover changes,
  // so that group-hover styles follow (also for a hidden element).
  void watch_group_hover(ElementWindow& window, App& app) const;
  // Sets the node's declared properties and the actions it offers.
  void build_a11y_node(A11yNode& node) const;
  // Opens the element's node while a tool listens; answers its id when it opened.
  std::optional<A11yNodeId> push_a11y_node(const std::optional<GlobalElementId>& id, const Bounds<Pixels>& bounds,
                                           ElementWindow& window) const;
  // Runs the node hook, then closes the node push_a11y_node opened.
  void pop_a11y_node(const std::optional<GlobalElementId>& id, ElementWindow& window);
  // Files the element's action handlers for its node, consuming them.
  void register_a11y_action_handlers(const std::optional<GlobalElementId>& id, ElementWindow& window);
  // Offers the tooltip shown from the state to the window for this frame, or drops the state's
  // tooltip when the element has none any more.
  void prepaint_tooltip(InteractiveElementCells& state, ElementWindow& window);
};

}  // namespace brix
