#include "framework/elements/div/tooltip.h"

#include <utility>

#include "framework/app/app.h"
#include "framework/elements/div/typed_mouse_listener.h"

namespace brix {
namespace {

using PendingPress = std::shared_ptr<base::BorrowCell<std::optional<MouseDownEvent>>>;

bool press_pending(const PendingPress& pending) { return pending && pending->borrow()->has_value(); }

bool is_hovered(const TooltipTarget& target, ElementWindow& window) {
  return !press_pending(target.pending_mouse_down) && window.is_hitbox_hovered(target.hitbox.id.value);
}

// While a frame is prepainted its hit test is not built yet: the pointer is judged against
// the element's bounds, and not at all while the keyboard drives the window.
bool is_hovered_during_prepaint(const PendingPress& pending, const Bounds<Pixels>& bounds, ElementWindow& window) {
  if (window.last_input_was_keyboard() || press_pending(pending)) return false;
  return bounds_contain(bounds, window.mouse_position());
}

bool over_own_tooltip(const TooltipTarget& target, ElementWindow& window) {
  return target.tooltip_id && window.is_tooltip_hovered(*target.tooltip_id);
}

std::optional<ActiveTooltip> replace_state(ActiveTooltipCell& active, std::optional<ActiveTooltip> next) {
  return std::exchange(*active.borrow_mut(), std::move(next));
}

// The task of `state` is the one running now: it is let finish instead of being cancelled
// from inside itself.
void release_running_task(std::optional<ActiveTooltip> state) {
  if (!state) return;
  std::visit(
      [](auto& s) {
        if constexpr (requires { s.task; }) std::move(s.task).detach();
      },
      *state);
}

Task<void> spawn_hide(std::weak_ptr<ActiveTooltipCell> weak, ElementWindow& window, App& app) {
  return window.update_after(
      kTooltipHideDelay,
      [weak = std::move(weak)](ElementWindow& window, App&) {
        std::shared_ptr<ActiveTooltipCell> active = weak.lock();
        if (!active) return;
        std::optional<ActiveTooltip> old = replace_state(*active, std::nullopt);
        if (!old) return;
        release_running_task(std::move(old));
        window.refresh();
      },
      app);
}

// The window's question at each frame: does the tooltip stay? Holds the state weakly, so a
// tooltip whose element is gone is dropped.
std::shared_ptr<TooltipCheck> visibility_check(std::weak_ptr<ActiveTooltipCell> weak, PendingPress pending,
                                               Bounds<Pixels> element_bounds, bool hoverable,
                                               std::shared_ptr<base::BorrowCell<bool>> long_press) {
  return std::make_shared<TooltipCheck>([weak = std::move(weak), pending = std::move(pending), element_bounds,
                                         hoverable, long_press = std::move(long_press)](
                                            const Bounds<Pixels>& tooltip_bounds, ElementWindow& window, App& app) {
    if (long_press && *long_press->borrow()) return true;
    std::shared_ptr<ActiveTooltipCell> active = weak.lock();
    if (!active) return false;
    bool hovered = is_hovered_during_prepaint(pending, element_bounds, window);
    if (!hovered && hoverable) hovered = bounds_contain(tooltip_bounds, window.mouse_position());
    std::optional<ActiveTooltip> state = replace_state(*active, std::nullopt);
    if (state && std::holds_alternative<TooltipVisible>(*state) && !hovered) {
      if (!hoverable) {
        window.refresh();
        return false;
      }
      AnyTooltip tooltip = std::move(std::get<TooltipVisible>(*state).tooltip);
      state = TooltipWaitingForHide{std::move(tooltip), spawn_hide(weak, window, app)};
    } else if (state && std::holds_alternative<TooltipWaitingForHide>(*state) && hovered) {
      // Dropping the waiting state cancels the hide.
      AnyTooltip tooltip = std::move(std::get<TooltipWaitingForHide>(*state).tooltip);
      state = TooltipVisible{std::move(tooltip), true};
    }
    *active->borrow_mut() = std::move(state);
    return active->borrow()->has_value();
  });
}

Task<void> spawn_show(const TooltipTarget& target, ElementWindow& window, App& app) {
  TooltipTarget detached = target;
  // The task lives in the state it waits to change: it holds that weakly.
  std::weak_ptr<ActiveTooltipCell> weak = std::exchange(detached.active, nullptr);
  return window.update_after(
      target.show_delay,
      [weak = std::move(weak), target = std::move(detached)](ElementWindow& window, App& app) mutable {
        std::shared_ptr<ActiveTooltipCell> active = weak.lock();
        if (!active) return;
        release_running_task(replace_state(*active, std::nullopt));
        target.active = std::move(active);
        show_tooltip_now(target, window, app);
      },
      app);
}

void handle_tooltip_mouse_move(const TooltipTarget& target, DispatchPhase phase, EntityId view,
                               ElementWindow& window, App& app) {
  ActiveTooltipCell& active = *target.active;
  int kind = -1;
  bool hoverable = false;
  {
    auto state = active.borrow();
    if (state->has_value()) {
      kind = static_cast<int>((*state)->index());
      if (auto* visible = std::get_if<TooltipVisible>(&**state)) hoverable = visible->hoverable;
    }
  }
  bool hovered = is_hovered(target, window);
  switch (kind) {
    case -1:
      if (hovered && phase == DispatchPhase::Bubble) {
        replace_state(active, TooltipWaitingForShow{spawn_show(target, window, app)});
      }
      return;
    case 0:
      if (!hovered) replace_state(active, std::nullopt);
      return;
    case 1:
      // The next frame's check hides the tooltip or starts the hide.
      if (phase == DispatchPhase::Capture && !hovered && !(hoverable && over_own_tooltip(target, window))) {
        app.notify(view);
      }
      return;
    default:
      // The next frame's check cancels the hide.
      if (phase == DispatchPhase::Capture && (hovered || over_own_tooltip(target, window))) app.notify(view);
      return;
  }
}

void clear_active_tooltip_if_not_hoverable(ActiveTooltipCell& active, ElementWindow& window) {
  bool clears = false;
  {
    auto state = active.borrow();
    if (state->has_value()) {
      const ActiveTooltip& s = **state;
      clears = std::holds_alternative<TooltipWaitingForShow>(s) ||
               (std::holds_alternative<TooltipVisible>(s) && !std::get<TooltipVisible>(s).hoverable);
    }
  }
  if (!clears) return;
  replace_state(active, std::nullopt);
  window.refresh();
}

// A long press shows the tooltip at once and keeps it until the press ends.
void handle_tooltip_long_press(const TooltipTarget& target, uint8_t phase, ElementWindow& window, App& app) {
  base::BorrowCell<bool>& long_press = *target.long_press;
  if (phase == 0) {
    if (window.default_prevented() || !is_hovered(target, window)) return;
    if (!show_tooltip_now(target, window, app, target.long_press)) return;
    *long_press.borrow_mut() = true;
    window.prevent_default();
    app.stop_propagation();
  } else if (phase >= 2 && *long_press.borrow()) {
    *long_press.borrow_mut() = false;
    clear_active_tooltip(*target.active, window);
    app.stop_propagation();
  }
}

}  // namespace

void clear_active_tooltip(ActiveTooltipCell& active, ElementWindow& window) {
  std::optional<ActiveTooltip> old = replace_state(active, std::nullopt);
  if (old && !std::holds_alternative<TooltipWaitingForShow>(*old)) window.refresh();
}

bool show_tooltip_now(const TooltipTarget& target, ElementWindow& window, App& app,
                      std::shared_ptr<base::BorrowCell<bool>> long_press) {
  std::optional<AnyView> view = target.source->build(window, app);
  std::optional<ActiveTooltip> next;
  if (view) {
    bool hoverable = target.source->hoverable;
    next = TooltipVisible{AnyTooltip{std::move(*view), window.mouse_position(),
                                     visibility_check(target.active, target.pending_mouse_down,
                                                      target.hitbox.bounds, hoverable, std::move(long_press))},
                          hoverable};
  }
  bool visible = next.has_value();
  replace_state(*target.active, std::move(next));
  window.refresh();
  return visible;
}

void register_tooltip_listeners(TooltipTarget target, ElementWindow& window) {
  auto shared = std::make_shared<TooltipTarget>(std::move(target));
  window.on_mouse_event(on_mouse_kind<MouseMoveEvent>(
      in_both, [shared, view = window.current_view()](const MouseMoveEvent&, DispatchPhase phase,
                                                      ElementWindow& window, App& app) {
        handle_tooltip_mouse_move(*shared, phase, view, window, app);
      }));
  auto away = [shared](const auto&, DispatchPhase, ElementWindow& window, App&) {
    if (!over_own_tooltip(*shared, window)) clear_active_tooltip_if_not_hoverable(*shared->active, window);
  };
  window.on_mouse_event(on_mouse_kind<MouseDownEvent>(in_both, away));
  window.on_mouse_event(on_mouse_kind<LongPressEvent>(
      in_bubble, [shared](const LongPressEvent& press, DispatchPhase, ElementWindow& window, App& app) {
        handle_tooltip_long_press(*shared, press.phase, window, app);
      }));
  window.on_mouse_event(on_mouse_kind<ScrollWheelEvent>(in_both, away));
}

std::optional<uint64_t> set_tooltip_on_window(const std::shared_ptr<ActiveTooltipCell>& active, ElementWindow& window) {
  std::optional<AnyTooltip> shown;
  {
    auto state = active->borrow();
    if (!state->has_value()) return std::nullopt;
    std::visit(
        [&](const auto& s) {
          if constexpr (requires { s.tooltip; }) shown = s.tooltip;
        },
        **state);
  }
  if (!shown) return std::nullopt;
  return window.set_tooltip(std::move(shown->view), shown->mouse_position, std::move(shown->check));
}

}  // namespace brix
