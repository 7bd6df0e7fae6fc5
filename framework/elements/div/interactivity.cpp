/*
 * Computes the style an element shows in a frame and readies the state it keeps between frames.
 * prepare_for_layout takes the kept state out, settles its press, focus handle and scroll offset,
 * then asks compute_style for a style without a hitbox. Given a hitbox, compute_style can also
 * test the element's own hover against the window and add drag-over styles. It lays the state
 * styles over a cached resting style, so a later one wins where two set the same property.
 */
#include "framework/elements/div/interactivity.h"

#include "framework/app/app.h"
#include "framework/elements/div/group_hitbox_map.h"

namespace brix {
namespace {

bool scrolls(const StyleRefinement& style) {
  return style.overflow.x == Overflow::Scroll || style.overflow.y == Overflow::Scroll;
}

}  // namespace

Interactivity::Interactivity() = default;
Interactivity::~Interactivity() = default;

// Without a hitbox the element's own hover comes from the flag kept in its state, and the
// drag-over step is skipped.
const Style& Interactivity::compute_style(std::optional<uint64_t> hitbox, InteractiveElementCells* state,
                                          ElementWindow& window, App& app) const {
  // Made once per record: a change to the base style after the first computation would go unseen.
  if (!resting_style) resting_style.emplace().refine(base_style);
  // Most elements (labels, layout boxes) have no state style: they always rest.
  if (!has_state_styles()) {
    // Makes the pressed cell here too, as the longer path below does, so a kept state has it
    // whichever path ran.
    if (state) cell_or_new(state->clicked_state);
    return *resting_style;
  }
  // Most elements rest: the state style is made only when a state style applies.
  bool refined = false;
  // The first call overwrites what an earlier computation left in the state style with a fresh
  // copy of the resting one; later calls refine that copy. With hover and active both holding,
  // that is one copy and two refinements.
  auto apply = [&](const StyleRefinement& refinement) {
    if (!refined) state_style = *resting_style;
    refined = true;
    state_style->refine(refinement);
  };

  if (tracked_focus_handle) {
    FocusId id = tracked_focus_handle->id();
    bool focused = !window.focused_id().is_none() && window.focused_id() == id;
    if (in_focus_style && window.is_within_focused(id)) apply(*in_focus_style);
    if (focus_style && focused) apply(*focus_style);
    if (focus_visible_style && focused && window.last_input_was_keyboard()) apply(*focus_visible_style);
  }

  // During a drag neither hover style applies; the drag-over step below answers for the pointer
  // instead.
  if (!window.has_active_drag()) {
    bool hover_shows = !window.hover_suppressed();
    auto recorded_hover = [&](bool ElementHoverState::*flag) {
      return state && state->hover_state && (*state->hover_state->borrow()).*flag;
    };
    if (group_hover_style) {
      std::optional<uint64_t> group_hitbox = GroupHitboxMap::top(group_hover_style->group, app);
      // An open group is tested against the window even when this element has no hitbox yet; the
      // recorded flag serves only when the group's stack has no top.
      bool applies = group_hitbox ? hover_shows && window.is_hitbox_hovered(*group_hitbox)
                                  : hover_shows && recorded_hover(&ElementHoverState::group);
      if (applies) apply(*group_hover_style->style);
    }
    if (hover_style) {
      bool applies = hitbox ? hover_shows && window.is_hitbox_hovered(*hitbox)
                            : hover_shows && recorded_hover(&ElementHoverState::element);
      if (applies) apply(*hover_style);
    }
  }

  if (hitbox && app.active_drag()) apply_drag_over_styles(apply, *hitbox, window, app);

  if (state) {
    // Copied out, so the borrow ends with this statement and is not held while styles are applied.
    ElementClickedState clicked = *cell_or_new(state->clicked_state)->borrow();
    if (group_active_style && clicked.group) apply(*group_active_style->style);
    if (active_style && clicked.element) apply(*active_style);
  }
  return refined ? *state_style : *resting_style;
}

void Interactivity::apply_drag_over_styles(FunctionRef<void(const StyleRefinement&)> apply, uint64_t hitbox,
                                           ElementWindow& window, App& app) const {
  // The builders may start a drag of their own: the one in progress is set aside meanwhile.
  std::optional<AnyBox> taken = std::exchange(app.active_drag(), std::nullopt);
  const ActiveDrag* drag = taken ? taken->get<ActiveDrag>() : nullptr;
  // A refusal skips the group's and the element's styles alike.
  if (drag && (!can_drop || (*can_drop)(drag->value, window, app))) {
    TypeId type = drag->value.type_id();
    if (group_drag_over_styles) {
      // Every matching entry applies, in list order, and the group's come before the element's
      // own, so the element's win where both set a property.
      for (const auto& [entry_type, group_style] : *group_drag_over_styles) {
        std::optional<uint64_t> group = GroupHitboxMap::top(group_style.group, app);
        if (group && entry_type == type && window.is_hitbox_hovered(*group)) apply(*group_style.style);
      }
    }
    if (drag_over_styles) {
      for (const auto& [entry_type, build] : *drag_over_styles) {
        // A builder runs only for the dragged type and only under the pointer, so it may rely on
        // the value being of its type.
        if (entry_type == type && window.is_hitbox_hovered(hitbox)) apply((*build)(drag->value, window, app));
      }
    }
  }
  // Nothing above returns early, because leaving without this line would lose the drag. It also
  // replaces a drag that a builder started meanwhile.
  app.active_drag() = std::move(taken);
}

// During a drag the style's cursor is ignored, even when the drag carries none of its own.
void Interactivity::request_cursor(const Style& style, uint64_t hitbox, ElementWindow& window, App& app) const {
  if (!app.active_drag()) {
    if (style.mouse_cursor) window.set_cursor_style(*style.mouse_cursor, hitbox);
  } else if (const ActiveDrag* drag = active_drag(app); drag && drag->cursor_style) {
    window.set_cursor_style(*drag->cursor_style, std::nullopt);
  }
}

const Style& Interactivity::prepare_for_layout(const std::optional<GlobalElementId>& id, ElementWindow& window,
                                               App& app) {
  // The pointer returned points into this record, not into the state, so it stays good when the
  // state is moved back to the window.
  return *with_element_state<InteractiveElementState>(window, id, [&](std::optional<InteractiveElementState> state) {
    if (id && !state) state.emplace();
    InteractiveElementCells* s = state ? state->cells.get() : nullptr;
    // Must come before the style is computed, or the active style would still show. With the
    // pending press gone, the release that ends the drag finds nothing to turn into a click.
    if (s && window.has_active_drag()) {
      if (s->pending_mouse_down) *s->pending_mouse_down->borrow_mut() = std::nullopt;
      if (s->clicked_state) *s->clicked_state->borrow_mut() = {};
    }
    // A handle set on the element wins. Otherwise the one kept in the state is used, made only
    // once so that the element keeps its focus from frame to frame, and copied to the record so
    // later phases treat both cases alike.
    if (focusable && !tracked_focus_handle && s) {
      if (!s->focus_handle) s->focus_handle.emplace(window.focus_map());
      s->focus_handle->set_tab_stop(tab_stop);
      if (tab_index) s->focus_handle->set_tab_index(*tab_index);
      tracked_focus_handle = s->focus_handle;
    }
    if (tracked_scroll_handle) {
      auto record = tracked_scroll_handle->state().borrow();
      // The offset may be set through the handle from outside the view that scrolls.
      CellReadLog::current().record(record->version);
      scroll_offset = record->offset;
      scroll_axis_lock = record->axis_lock;
    } else if (s && scrolls(base_style)) {
      // Kept in the state, so the offset outlives this frame's record.
      scroll_offset = cell_or_new(s->scroll_offset);
      scroll_axis_lock = cell_or_new(s->scroll_axis_lock);
    }
    // Comes last, since the focus styles need the handle settled above.
    const Style* style = &compute_style(std::nullopt, s, window, app);
    return std::pair(style, std::move(state));
  });
}

bool Interactivity::has_state_styles() const {
  // A drop predicate counts: the drag-over step asks it even without styles.
  return focus_style || in_focus_style || focus_visible_style || group_hover_style || hover_style || drag_over_styles ||
         group_drag_over_styles || can_drop || group_active_style || active_style;
}

bool Interactivity::should_insert_hitbox(const Style& style) const {
  return hitbox_behavior != 0 || window_control || style.mouse_cursor || group || scroll_offset ||
         tracked_focus_handle || hover_style || group_hover_style || hover_listener || pointer_listeners.any() ||
         click_listeners || aux_click_listeners || tooltip_builder || drop_listeners || drag_listener ||
         (drag_over_styles && !drag_over_styles->empty());
}

Point<Pixels> Interactivity::clamp_scroll_offset(const Bounds<Pixels>& bounds, const Style& style,
                                                 ElementWindow& window) const {
  // The qualifier is needed: the member of the same name hides the free function here. Without a
  // tracked handle it gets a null pointer.
  return brix::clamp_scroll_offset(scroll_offset, tracked_scroll_handle ? &*tracked_scroll_handle : nullptr,
                                   {style, bounds, content_size, window.scale_factor(), window.rem_size()});
}

}  // namespace brix
