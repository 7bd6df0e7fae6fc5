#include "framework/app/app.h"
#include "framework/elements/div/interactivity.h"
#include "framework/elements/div/typed_mouse_listener.h"
#include "framework/style/group_hitbox_map.h"

namespace brix {
namespace {

using HoverCell = std::shared_ptr<base::BorrowCell<ElementHoverState>>;
using PendingPress = std::shared_ptr<base::BorrowCell<std::optional<MouseDownEvent>>>;


// Keeps a hover flag of the cell (none: only the hover read) current as the pointer moves,
// telling the view when it changes.
void watch_hover(const HoverCell& cell, bool ElementHoverState::*flag, uint64_t hitbox, ElementWindow& window) {
  if (cell) (*cell->borrow_mut()).*flag = window.is_hitbox_hovered(hitbox);
  window.on_mouse_event(on_mouse_kind<MouseMoveEvent>(
      in_capture, [cell, flag, hitbox, view = window.current_view()](const MouseMoveEvent&, DispatchPhase,
                                                                  ElementWindow& window, App& app) {
        bool hovered = window.is_hitbox_hovered(hitbox);
        if (!cell || (*cell->borrow()).*flag == hovered) return;
        (*cell->borrow_mut()).*flag = hovered;
        app.notify(view);
      }));
}

void listen_for_clicks(Interactivity& it, const Hitbox& hitbox, InteractiveElementState& state,
                       ElementWindow& window) {
  PendingPress pending = cell_or_new(state.pending_mouse_down);
  bool takes_any_button = it.aux_click_listeners != nullptr;
  window.on_mouse_event(on_mouse_kind<MouseDownEvent>(in_bubble, [pending, takes_any_button, hitbox](const MouseDownEvent& down,
                                                                                      DispatchPhase,
                                                                                      ElementWindow& window, App&) {
    if ((down.button != MouseButton::Left && !takes_any_button) || !window.is_hitbox_hovered(hitbox.id.value)) return;
    *pending->borrow_mut() = down;
    window.refresh();
  }));
  auto lists = std::make_shared<std::pair<std::vector<ClickListener>, std::vector<ClickListener>>>();
  if (it.click_listeners) lists->first = std::move(*std::exchange(it.click_listeners, nullptr));
  if (it.aux_click_listeners) lists->second = std::move(*std::exchange(it.aux_click_listeners, nullptr));
  // The press kept from the capture phase of a release for its bubble phase.
  window.on_mouse_event(on_mouse_kind<MouseUpEvent>(in_both, [pending, lists, hitbox, kept = std::optional<MouseDownEvent>()](
                                                   const MouseUpEvent& up, DispatchPhase phase,
                                                   ElementWindow& window, App& app) mutable {
    if (phase == DispatchPhase::Capture) {
      std::optional<MouseDownEvent> press = std::exchange(*pending->borrow_mut(), std::nullopt);
      if (!press) return;
      if (window.is_hitbox_hovered(hitbox.id.value)) kept = press;
      window.refresh();
      return;
    }
    std::optional<MouseDownEvent> press = std::exchange(kept, std::nullopt);
    if (!press) return;
    ClickEvent click = MouseClick{*press, up};
    for (const ClickListener& listener : press->button == MouseButton::Left ? lists->first : lists->second) {
      (*listener)(click, window, app);
    }
  }));
}

void listen_for_hover(HoverListener listener, bool by_hit_test, const Hitbox& hitbox, InteractiveElementState& state,
                      ElementWindow& window) {
  auto reported = cell_or_new(state.hover_listener_state);
  PendingPress pending = cell_or_new(state.pending_mouse_down);
  auto shared = std::make_shared<HoverListener>(std::move(listener));
  uint64_t id = hitbox.id.value;
  window.on_mouse_event(on_mouse_kind<MouseMoveEvent>(in_bubble, [reported, pending, shared, by_hit_test, id](
                                                       const MouseMoveEvent&, DispatchPhase,
                                                       ElementWindow& window, App& app) {
    bool hovered = !pending->borrow()->has_value() && !window.has_active_drag() &&
                   (by_hit_test ? window.hit_test_contains(id) : window.is_hitbox_hovered(id));
    if (*reported->borrow() == hovered) return;
    *reported->borrow_mut() = hovered;
    (*shared)(hovered, window, app);
  }));
  window.on_mouse_event(on_mouse_kind<MouseExitEvent>(in_bubble, [reported, shared](const MouseExitEvent&, DispatchPhase,
                                                                      ElementWindow& window, App& app) {
    if (!*reported->borrow()) return;
    *reported->borrow_mut() = false;
    (*shared)(false, window, app);
  }));
}

void listen_for_presses(const Interactivity& it, const Hitbox& hitbox, InteractiveElementState& state,
                        ElementWindow& window, App& app) {
  auto clicked = cell_or_new(state.clicked_state);
  window.on_mouse_event(on_mouse_kind<MouseUpEvent>(in_capture, [clicked](const MouseUpEvent&, DispatchPhase, ElementWindow& window,
                                                            App&) {
    ElementClickedState now = *clicked->borrow();
    if (!now.group && !now.element) return;
    *clicked->borrow_mut() = {};
    window.refresh();
  }));
  std::optional<uint64_t> group =
      it.group_active_style ? GroupHitboxMap::top(it.group_active_style->group, app) : std::nullopt;
  window.on_mouse_event(on_mouse_kind<MouseDownEvent>(in_bubble, [clicked, group, id = hitbox.id.value](
                                                       const MouseDownEvent&, DispatchPhase,
                                                       ElementWindow& window, App&) {
    if (window.default_prevented()) return;
    ElementClickedState pressed{group && window.is_hitbox_hovered(*group), window.is_hitbox_hovered(id)};
    if (!pressed.group && !pressed.element) return;
    *clicked->borrow_mut() = pressed;
    window.refresh();
  }));
}

}  // namespace

void Interactivity::paint_listeners(const Hitbox& hitbox, InteractiveElementState* state, ElementWindow& window,
                                    App& app) {
  if (tracked_focus_handle) {
    window.on_mouse_event(on_mouse_kind<MouseDownEvent>(in_bubble, [handle = *tracked_focus_handle, id = hitbox.id.value](
                                                         const MouseDownEvent&, DispatchPhase,
                                                         ElementWindow& window, App&) {
      if (!window.is_hitbox_hovered(id) || window.default_prevented()) return;
      window.focus(handle);
      // An enclosing focusable element leaves the focus where it landed.
      window.prevent_default();
    }));
  }
  pointer_listeners.take_each([&]<class E>(std::vector<PointerListener<E>>&& list) {
    for (PointerListener<E>& listener : list) {
      window.on_mouse_event(on_mouse_kind<E>(in_both, [listener = std::move(listener), hitbox](
                                            const E& event, DispatchPhase phase, ElementWindow& window,
                                            App& app) mutable { listener(event, phase, hitbox, window, app); }));
    }
  });
  if (hover_style || base_style->mouse_cursor) {
    watch_hover(hover_style && state ? state->hover_state : nullptr, &ElementHoverState::element, hitbox.id.value,
                window);
  }
  if (group_hover_style) {
    if (std::optional<uint64_t> group = GroupHitboxMap::top(group_hover_style->group, app)) {
      watch_hover(state ? state->hover_state : nullptr, &ElementHoverState::group, *group, window);
    }
  }
  if (state && (click_listeners || aux_click_listeners)) listen_for_clicks(*this, hitbox, *state, window);
  if (state && hover_listener) {
    listen_for_hover(std::move(hover_listener), hover_by_hit_test, hitbox, *state, window);
  }
  if (state && tooltip_builder) {
    register_tooltip_listeners({cell_or_new(state->active_tooltip), tooltip_id,
                                std::shared_ptr<TooltipSource>(std::move(tooltip_builder)), hitbox,
                                cell_or_new(state->pending_mouse_down),
                                tooltip_delay.value_or(kDefaultTooltipShowDelay)},
                               window);
  }
  if (state) listen_for_presses(*this, hitbox, *state, window, app);
  tooltip_builder = nullptr;
  click_listeners = nullptr;
  aux_click_listeners = nullptr;
  hover_listener = nullptr;
}

void Interactivity::prepaint_tooltip(InteractiveElementState& state, ElementWindow& window) {
  if (!state.active_tooltip) return;
  if (tooltip_builder) {
    tooltip_id = set_tooltip_on_window(state.active_tooltip, window);
  } else {
    state.active_tooltip = nullptr;
  }
}

void Interactivity::watch_group_hover(ElementWindow& window, App& app) const {
  if (!group_hover_style) return;
  std::optional<uint64_t> group = GroupHitboxMap::top(group_hover_style->group, app);
  if (!group) return;
  window.on_mouse_event(on_mouse_kind<MouseMoveEvent>(
      in_capture, [group = *group, was = window.is_hitbox_hovered(*group), view = window.current_view()](
                   const MouseMoveEvent&, DispatchPhase, ElementWindow& window, App& app) {
        if (window.is_hitbox_hovered(group) != was) app.notify(view);
      }));
}

}  // namespace brix
