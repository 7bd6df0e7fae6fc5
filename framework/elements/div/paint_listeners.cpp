/*
 * Registers the listeners that turn pointer and key events on an element into focus, clicks,
 * drags, drops, hover reports and pressed flags. paint_listeners drives this, moving the listeners
 * out of the element's record into closures the window holds. What must outlast a frame lies in
 * shared cells of the element's state, so a press heard by one frame's closures can be finished by
 * another's. The central cell is the pending press: a mouse-down fills it, a release or a drag
 * start empties it, and the hover listener stays quiet while it is full.
 */
#include <cmath>
#include <utility>

#include "framework/app/app.h"
#include "framework/elements/div/group_hitbox_map.h"
#include "framework/elements/div/interactivity.h"
#include "framework/elements/div/typed_mouse_listener.h"

namespace brix {
namespace {

using HoverCell = std::shared_ptr<base::BorrowCell<ElementHoverState>>;
using PendingPress = std::shared_ptr<base::BorrowCell<std::optional<MouseDownEvent>>>;

// Keeps a hover flag of the cell (none: only the hover read) current as the pointer moves,
// telling the view when it changes.
void watch_hover(const HoverCell& cell, bool ElementHoverState::*flag, uint64_t hitbox, ElementWindow& window) {
  // Nothing a finger last touched counts as hovered: the pointer leaving then has nothing to clear.
  if (cell) (*cell->borrow_mut()).*flag = !window.hover_suppressed() && window.is_hitbox_hovered(hitbox);
  // In the capture phase, so a listener that stops the event while it bubbles cannot keep the flag
  // from being updated.
  window.on_mouse_event(on_mouse_kind<MouseMoveEvent>(
      in_capture, [cell, flag, hitbox, view = window.current_view()](const MouseMoveEvent&, DispatchPhase,
                                                                     ElementWindow& window, App& app) {
        bool hovered = window.is_hitbox_hovered(hitbox);
        // Moves that leave the flag as it was end here, so they cost no notification. The borrow
        // ends with the condition, before the mutable one below begins.
        if (!cell || (*cell->borrow()).*flag == hovered) return;
        (*cell->borrow_mut()).*flag = hovered;
        app.notify(view);
      }));
  // No move follows the pointer out of the window: a hover style must go all the same.
  if (!cell) return;
  window.on_mouse_event(on_mouse_kind<MouseExitEvent>(
      in_capture,
      [cell, flag, view = window.current_view()](const MouseExitEvent&, DispatchPhase, ElementWindow&, App& app) {
        // Clears the flag and learns its old value in one step; a view that showed no hover is
        // left alone.
        if (!std::exchange((*cell->borrow_mut()).*flag, false)) return;
        app.notify(view);
      }));
}

// The key of a keyboard click: Enter or Space without a modifier.
std::optional<ClickKey> click_key(const Keystroke& keystroke) {
  // Ctrl+Enter, for one, is not a click, neither on the press nor on the release.
  if (keystroke.modifiers.any()) return std::nullopt;
  if (keystroke.key == "enter") return ClickKey::Enter;
  if (keystroke.key == "space") return ClickKey::Space;
  return std::nullopt;
}

using ClickLists = std::shared_ptr<std::pair<std::vector<ClickListener>, std::vector<ClickListener>>>;

// The press records and the release clicks. Enter pressed at focus generation 5 stores {true, 5};
// if the focus then moves and the generation is 6, the release finds 5 and 6 unequal and does
// nothing.
void listen_for_keyboard_clicks(ClickLists lists, Bounds<Pixels> bounds,
                                std::shared_ptr<base::BorrowCell<KeyboardClickState>> state, ElementWindow& window) {
  window.add_key_listener([state](const PlatformInputEvent& event, DispatchPhase phase, ElementWindow& window, App&) {
    const KeyDownEvent* down = std::get_if<KeyDownEvent>(&event);
    // Each key press that gets past this check overwrites the record: Enter held while "a" is
    // pressed stores false, and releasing Enter then clicks nothing.
    if (!down || phase != DispatchPhase::Bubble || window.default_prevented()) return;
    *state->borrow_mut() = {click_key(down->keystroke).has_value(), window.focus_generation()};
  });
  window.add_key_listener(
      [state, lists, bounds](const PlatformInputEvent& event, DispatchPhase phase, ElementWindow& window, App& app) {
        const KeyUpEvent* up = std::get_if<KeyUpEvent>(&event);
        if (!up || phase != DispatchPhase::Bubble || window.default_prevented()) return;
        // Taken out before the checks that follow, so one press gives one click at most.
        KeyboardClickState pressed = std::exchange(*state->borrow_mut(), {});
        std::optional<ClickKey> key = click_key(up->keystroke);
        if (!key || !pressed.pressed || pressed.focus_generation != window.focus_generation()) return;
        ClickEvent click = KeyboardClick{*key, bounds};
        // Only the first list hears the keyboard; the second is for the other mouse buttons.
        for (const ClickListener& listener : lists->first) (*listener)(click, window, app);
      });
}

void listen_for_clicks(Interactivity& it, const Hitbox& hitbox, InteractiveElementCells& state, bool focused,
                       ElementWindow& window) {
  // The same cell in every frame, so a press before a repaint still meets its release after it.
  PendingPress pending = cell_or_new(state.pending_mouse_down);
  bool takes_any_button = it.aux_click_listeners != nullptr;
  window.on_mouse_event(on_mouse_kind<MouseDownEvent>(
      in_bubble,
      [pending, takes_any_button, hitbox](const MouseDownEvent& down, DispatchPhase, ElementWindow& window, App&) {
        // Without listeners for other buttons a right press is not recorded at all, so it can
        // neither click nor hold back the hover listener.
        if ((down.button != MouseButton::Left && !takes_any_button) || !window.is_hitbox_hovered(hitbox.id.value))
          return;
        *pending->borrow_mut() = down;
        window.refresh();
      }));
  // Shared, because the keyboard and the mouse closures call the same listeners.
  ClickLists lists = std::make_shared<ClickLists::element_type>();
  if (it.click_listeners) lists->first = std::move(*std::exchange(it.click_listeners, nullptr));
  if (it.aux_click_listeners) lists->second = std::move(*std::exchange(it.aux_click_listeners, nullptr));
  if (focused) listen_for_keyboard_clicks(lists, hitbox.bounds, cell_or_new(state.keyboard_click_state), window);
  // The press kept from the capture phase of a release for its bubble phase.
  window.on_mouse_event(on_mouse_kind<MouseUpEvent>(
      in_both, [pending, lists, hitbox, kept = std::optional<MouseDownEvent>()](
                   const MouseUpEvent& up, DispatchPhase phase, ElementWindow& window, App& app) mutable {
        // The capture phase ends the press wherever the pointer is, so a release outside the
        // element leaves nothing pending. Only a release over the hitbox is kept for the bubble
        // phase, where the click is made; if another listener stops the event in between, no click
        // follows.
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
        // The button that was pressed picks the list, not the one released.
        for (const ClickListener& listener : press->button == MouseButton::Left ? lists->first : lists->second) {
          (*listener)(click, window, app);
        }
      }));
}

// Acts only on a release during a drag and over the hitbox. The first entry of the dragged type
// decides, and entries after it are not asked.
void listen_for_drops(std::vector<std::pair<TypeId, DropListener>> entries, DropPredicate can_drop,
                      const Hitbox& hitbox, ElementWindow& window) {
  window.on_mouse_event(on_mouse_kind<MouseUpEvent>(
      in_bubble, [entries = std::move(entries), can_drop = std::move(can_drop), id = hitbox.id.value](
                     const MouseUpEvent&, DispatchPhase, ElementWindow& window, App& app) mutable {
        const ActiveDrag* drag = active_drag(app);
        if (!drag || !window.is_hitbox_hovered(id)) return;
        TypeId type = drag->value.type_id();
        for (auto& [entry_type, listener] : entries) {
          if (entry_type != type) continue;
          // From here on `drag` points at nothing valid, so the code below uses `taken`. The App
          // has no active drag while the predicate and the listener run, which leaves them free to
          // start one.
          std::optional<ActiveDrag> taken =
              std::move(*std::exchange(app.active_drag(), std::nullopt)).take<ActiveDrag>();
          // The drag is already out of the App, so returning discards it; the release itself
          // travels on to other listeners.
          if (can_drop && !(*can_drop)(taken->value, window, app)) return;
          listener(taken->value, window, app);
          window.refresh();
          app.stop_propagation();
          return;
        }
      }));
}

// A press that moves further than this, in pixels, starts the element's drag.
constexpr double kDragThreshold = 2.0;

// Reads the pending press that listen_for_clicks records. Starting the drag clears that press and
// the pressed flags, so the release that ends the drag makes no click.
void listen_for_drag_start(Interactivity& it, const Hitbox& hitbox, InteractiveElementCells& state,
                           ElementWindow& window) {
  PendingPress pending = cell_or_new(state.pending_mouse_down);
  auto clicked = cell_or_new(state.clicked_state);
  window.on_mouse_event(on_mouse_kind<MouseMoveEvent>(in_bubble, [pending, clicked, hitbox,
                                                                  source = std::exchange(it.drag_listener, nullptr),
                                                                  cursor = it.base_style.mouse_cursor](
                                                                     const MouseMoveEvent& move, DispatchPhase,
                                                                     ElementWindow& window, App& app) mutable {
    // A copy, so no borrow of the cell is held while the view is built and the cell is written
    // below.
    std::optional<MouseDownEvent> press = *pending->borrow();
    if (!source || !press || app.active_drag()) return;
    float dx = move.position.x.value - press->position.x.value;
    float dy = move.position.y.value - press->position.y.value;
    // A move by (2, 0) has length 2 and starts nothing; (2, 1) has about 2.24 and does. Written as
    // a negated comparison, it also returns when the distance is not a number.
    if (!(std::sqrt(double(dx * dx + dy * dy)) > kDragThreshold)) return;
    // One drag per frame at most.
    std::unique_ptr<DragSource> taken = std::move(source);
    // Other buttons can be pending too, when the element listens for their clicks, but they start
    // no drag.
    if (press->button != MouseButton::Left) return;
    *clicked->borrow_mut() = {};
    // Where the pointer holds the element: a pointer at (25, 28) over a hitbox with its origin at
    // (10, 20) gives (15, 8).
    Point<Pixels> offset{move.position.x - hitbox.bounds.origin.x, move.position.y - hitbox.bounds.origin.y};
    // Must come before the next line, which moves the value away that the builder reads.
    AnyView view = taken->build_view(taken->value, offset, window, app);
    app.active_drag() = AnyBox::make<ActiveDrag>(ActiveDrag{std::move(view), std::move(taken->value), offset, cursor});
    *pending->borrow_mut() = std::nullopt;
    window.refresh();
    app.stop_propagation();
  }));
}

// Whether the hover listener counts the pointer as over the element: never during a drag.
bool hover_for_listener(bool by_hit_test, uint64_t hitbox, const ElementWindow& window) {
  if (window.has_active_drag()) return false;
  return by_hit_test ? window.hit_test_contains(hitbox) : window.is_hitbox_hovered(hitbox);
}

// Tells the hover listener a value other than the one it heard last.
void report_hover(const std::shared_ptr<base::BorrowCell<bool>>& reported, HoverListener& listener, bool hovered,
                  ElementWindow& window, App& app) {
  if (*reported->borrow() == hovered) return;
  *reported->borrow_mut() = hovered;
  // The new value is stored and the borrow over before this call, so a listener that leads back
  // here finds the cell free and up to date.
  listener(hovered, window, app);
}

void listen_for_hover(HoverListener listener, bool by_hit_test, const Hitbox& hitbox, InteractiveElementCells& state,
                      ElementWindow& window, App& app) {
  auto reported = cell_or_new(state.hover_listener_state);
  PendingPress pending = cell_or_new(state.pending_mouse_down);
  // The freeze record and the closures below share one listener and one reported cell: whichever
  // notices a change first reports it, and the others then see none.
  std::shared_ptr<HoverListener> shared =
      window.register_hover_freeze({hitbox, reported, pending, std::make_shared<HoverListener>(std::move(listener)),
                                    by_hit_test ? kHoverByHitTest : kHoverByAnswer});
  uint64_t id = hitbox.id.value;
  // An element that moved under a still pointer (a scroll, a layout change) hears no move:
  // tell it from here, once the App is free to run its listener. Content scrolling under
  // the pointer is not re-hovered: the freeze tells what lost its hover once it ends.
  if (!pending->borrow()->has_value() && !window.hover_frozen()) {
    bool hovered = hover_for_listener(by_hit_test, id, window);
    if (*reported->borrow() != hovered) {
      // report_hover compares again when the deferred call runs, so a move that reported the same
      // value meanwhile is not repeated.
      window.defer([reported, shared, hovered](ElementWindow& window,
                                               App& app) { report_hover(reported, *shared, hovered, window, app); },
                   app);
    }
  }
  window.on_mouse_event(on_mouse_kind<MouseMoveEvent>(
      in_bubble, [reported, pending, shared, by_hit_test, id](const MouseMoveEvent&, DispatchPhase,
                                                              ElementWindow& window, App& app) {
        // A pending press counts as not hovered. An element that reported true reports false at
        // the first move after the press, and true again at the first move after the release if
        // the pointer is still over it.
        bool hovered = !pending->borrow()->has_value() && hover_for_listener(by_hit_test, id, window);
        report_hover(reported, *shared, hovered, window, app);
      }));
  window.on_mouse_event(on_mouse_kind<MouseExitEvent>(
      in_bubble, [reported, shared](const MouseExitEvent&, DispatchPhase, ElementWindow& window, App& app) {
        report_hover(reported, *shared, false, window, app);
      }));
}

void listen_for_presses(const Interactivity& it, const Hitbox& hitbox, InteractiveElementCells& state,
                        ElementWindow& window, App& app) {
  auto clicked = cell_or_new(state.clicked_state);
  // Needs no hit test: a release anywhere ends the pressed look, and in the capture phase it does
  // so before bubbling listeners can stop the event.
  window.on_mouse_event(on_mouse_kind<MouseUpEvent>(
      in_capture, [clicked](const MouseUpEvent&, DispatchPhase, ElementWindow& window, App&) {
        ElementClickedState now = *clicked->borrow();
        if (!now.group && !now.element) return;
        *clicked->borrow_mut() = {};
        window.refresh();
      }));
  // Looked up now and kept by id, because the group's stack is filled only while its element
  // paints and would be empty when the event comes.
  std::optional<uint64_t> group =
      it.group_active_style ? GroupHitboxMap::top(it.group_active_style->group, app) : std::nullopt;
  window.on_mouse_event(on_mouse_kind<MouseDownEvent>(
      in_bubble,
      [clicked, group, id = hitbox.id.value](const MouseDownEvent&, DispatchPhase, ElementWindow& window, App&) {
        // Once a listener has prevented the default, as the focus listener in paint_listeners
        // does, the press marks nothing further.
        if (window.default_prevented()) return;
        // The two flags are tested apart: a press elsewhere in the group sets only the group's.
        ElementClickedState pressed{group && window.is_hitbox_hovered(*group), window.is_hitbox_hovered(id)};
        if (!pressed.group && !pressed.element) return;
        *clicked->borrow_mut() = pressed;
        window.refresh();
      }));
}

}  // namespace

// Call it while the enclosing groups' hitboxes are still on their stacks, since the group lookups
// happen here and not when an event arrives.
void Interactivity::paint_listeners(const Hitbox& hitbox, InteractiveElementCells* state, ElementWindow& window,
                                    App& app) {
  // Read once, at paint: keyboard clicks are registered only for an element focused at this
  // moment.
  bool focused =
      tracked_focus_handle && !window.focused_id().is_none() && window.focused_id() == tracked_focus_handle->id();
  if (tracked_focus_handle) {
    // The closure takes a copy of the handle, because it must not refer to a record that is
    // rebuilt for each frame.
    window.on_mouse_event(on_mouse_kind<MouseDownEvent>(
        in_bubble, [handle = *tracked_focus_handle, id = hitbox.id.value](const MouseDownEvent&, DispatchPhase,
                                                                          ElementWindow& window, App&) {
          if (!window.is_hitbox_hovered(id) || window.default_prevented()) return;
          window.focus(handle);
          // An enclosing focusable element leaves the focus where it landed.
          window.prevent_default();
        }));
  }
  // Each listener gets a closure of its own with a copy of the hitbox. No hover or phase is tested
  // here, so a listener also hears events outside the element.
  pointer_listeners.take_each([&]<class E>(std::vector<PointerListener<E>>&& list) {
    for (PointerListener<E>& listener : list) {
      window.on_mouse_event(on_mouse_kind<E>(
          in_both,
          [listener = std::move(listener), hitbox](const E& event, DispatchPhase phase, ElementWindow& window,
                                                   App& app) mutable { listener(event, phase, hitbox, window, app); }));
    }
  });
  // A cursor or a drag-over style alone passes no cell, so that watch has no flag to keep and
  // notifies no view.
  if (hover_style || base_style.mouse_cursor || (app.active_drag() && drag_over_styles && !drag_over_styles->empty())) {
    watch_hover(hover_style && state ? state->hover_state : nullptr, &ElementHoverState::element, hitbox.id.value,
                window);
  }
  if (group_hover_style) {
    if (std::optional<uint64_t> group = GroupHitboxMap::top(group_hover_style->group, app)) {
      watch_hover(state ? state->hover_state : nullptr, &ElementHoverState::group, *group, window);
    }
  }
  if (drop_listeners) listen_for_drops(std::move(*drop_listeners), std::move(can_drop), hitbox, window);
  // A drag listener alone needs the click listeners too: their mouse-down closure is what records
  // the press a drag starts from. Clicks come first here, then the drag start.
  if (state && (click_listeners || aux_click_listeners || drag_listener)) {
    listen_for_clicks(*this, hitbox, *state, focused, window);
    if (drag_listener) listen_for_drag_start(*this, hitbox, *state, window);
  }
  if (state && hover_listener) {
    listen_for_hover(std::move(hover_listener), hover_by_hit_test, hitbox, *state, window, app);
  }
  if (state && tooltip_builder) {
    // The tooltip id comes from prepaint_tooltip, so that must have run earlier in the frame. The
    // pending press is the same cell that clicks and drags use.
    register_tooltip_listeners(
        {cell_or_new(state->active_tooltip), tooltip_id, std::shared_ptr<TooltipSource>(std::move(tooltip_builder)),
         hitbox, cell_or_new(state->pending_mouse_down), tooltip_delay.value_or(kDefaultTooltipShowDelay),
         cell_or_new(state->tooltip_long_press)},
        window);
  }
  if (state) listen_for_presses(*this, hitbox, *state, window, app);
  // An element without a state registered no click, drag, hover or tooltip listener above; those
  // are dropped here unheard. For the others this clears what the moves left behind, such as the
  // emptied drop list.
  tooltip_builder = nullptr;
  drop_listeners = nullptr;
  can_drop = nullptr;
  drag_listener = nullptr;
  click_listeners = nullptr;
  aux_click_listeners = nullptr;
  hover_listener = nullptr;
}

void Interactivity::prepaint_tooltip(InteractiveElementCells& state, ElementWindow& window) {
  // No cell means that no paint has registered a tooltip for this state, so there is nothing to
  // offer or drop.
  if (!state.active_tooltip) return;
  if (tooltip_builder) {
    tooltip_id = set_tooltip_on_window(state.active_tooltip, window);
  } else {
    // Reset along with the tooltip, or a tooltip added later would start out as one held open by a
    // long press.
    if (state.tooltip_long_press) *state.tooltip_long_press->borrow_mut() = false;
    state.active_tooltip = nullptr;
  }
}

void Interactivity::watch_group_hover(ElementWindow& window, App& app) const {
  if (!group_hover_style) return;
  std::optional<uint64_t> group = GroupHitboxMap::top(group_hover_style->group, app);
  if (!group) return;
  // `was` is the hover at registration and is not updated, so each move notifies the view for as
  // long as the hover differs from it. No cell is involved, so this works for an element without
  // an id.
  window.on_mouse_event(on_mouse_kind<MouseMoveEvent>(
      in_capture, [group = *group, was = window.is_hitbox_hovered(*group), view = window.current_view()](
                      const MouseMoveEvent&, DispatchPhase, ElementWindow& window, App& app) {
        if (window.is_hitbox_hovered(group) != was) app.notify(view);
      }));
}

}  // namespace brix
