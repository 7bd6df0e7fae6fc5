#include "framework/fast/layers/hover_freeze.h"

#include <algorithm>
#include <utility>

#include "framework/app/app.h"
#include "framework/window/window.h"

namespace brix::hover_freeze {
namespace {

void remove_records(HoverFreezeState& state, const std::shared_ptr<base::BorrowCell<bool>>& hover_state) {
  std::erase_if(state.records, [&](const HoverFreezeRecord& kept) { return kept.hover_state == hover_state; });
}

bool in_rendered_frame(const Window& window, HitboxId hitbox) {
  const std::vector<Hitbox>& hitboxes = window.rendered_frame().hitboxes;
  return std::any_of(hitboxes.begin(), hitboxes.end(), [&](const Hitbox& painted) { return painted.id == hitbox; });
}

// The element's hover is still what its listener heard: kept while a press waits on it, and
// while the pointer is over it by the element's own rule.
bool still_hovered(const HoverFreezeRecord& record, const Window& window) {
  if (record.pending_press->borrow()->has_value() && in_rendered_frame(window, record.hitbox.id)) return true;
  if (window.has_active_drag()) return false;
  uint64_t id = record.hitbox.id.value;
  return record.test_kind == kHoverByHitTest ? window.hit_test_contains(id) : window.is_hitbox_hovered(id);
}

// Turns the element's hover off, unless something else did since the check.
void end_hover(const HoverFreezeRecord& record, Window& window, App& app) {
  if (!*record.hover_state->borrow()) return;
  *record.hover_state->borrow_mut() = false;
  remove_records(*window.retained().hover_freeze, record.hover_state);
  (*record.listener)(false, window, app);
}

std::pair<float, float> scroll_amount(const ScrollDelta& delta) {
  return std::visit([](const auto& amount) { return std::pair{amount.x, amount.y}; }, delta);
}

void arm_end_timer(const std::shared_ptr<HoverFreezeState>& state, Duration delay, ElementWindow& window, App& app);

// The end timer's look at the freeze. Each scroll's own look would come the end delay after
// it; those of the scrolls since the timer was armed are taken here, as one, at the last.
void end_timer_fired(const std::weak_ptr<HoverFreezeState>& freeze, ElementWindow& window, App& app) {
  std::shared_ptr<HoverFreezeState> alive = freeze.lock();
  if (!alive) return;
  Instant due = alive->started->checked_add(kEndTimerDelay);
  Instant now = alive->clock();
  if (now < due) {
    arm_end_timer(alive, due.saturating_duration_since(now), window, app);
    return;
  }
  // The timer is done; the next scroll arms another.
  std::optional<Task<void>> fired = std::exchange(alive->end_timer, std::nullopt);
  if (fired) std::move(*fired).detach();
  if (is_active(*alive, window.mouse_position())) return;
  // What was drawn frozen is drawn again, hover evaluated afresh.
  window.refresh();
}

void arm_end_timer(const std::shared_ptr<HoverFreezeState>& state, Duration delay, ElementWindow& window, App& app) {
  Task<void> timer = window.update_after(
      delay,
      [freeze = std::weak_ptr<HoverFreezeState>(state)](ElementWindow& window, App& app) {
        end_timer_fired(freeze, window, app);
      },
      app);
  // Armed again from the timer's own run, which must end undisturbed.
  std::optional<Task<void>> running = std::exchange(state->end_timer, std::move(timer));
  if (running) std::move(*running).detach();
}

}  // namespace

void enable(HoverFreezeState& state, std::function<Instant()> clock) { state.clock = std::move(clock); }

bool is_active(const HoverFreezeState& state, Point<Pixels> pointer) {
  if (!state.started) return false;
  if (state.mode != HoverFreezeMode::UntilPointerMoves &&
      state.clock().saturating_duration_since(*state.started) >= kHoldTime) {
    return false;
  }
  // Exact comparisons: any movement at all ends the freeze, and a NaN never rests.
  return pointer.x.value == state.pointer.x.value && pointer.y.value == state.pointer.y.value;
}

bool is_active(const Window& window) { return is_active(*window.retained().hover_freeze, window.pointer_position()); }

HoverFreezeMode mode_after(const ScrollWheelEvent& event, HoverFreezeMode previous) {
  auto [x, y] = scroll_amount(event.delta);
  TouchPhase phase = event.touch_phase;
  bool gesture_ends = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
  // Written as negations, so that a NaN amount counts as movement.
  bool moves_x = !(x == 0);
  bool moves_y = !(y == 0);
  if (moves_x) {
    bool timed = gesture_ends || (phase != TouchPhase::Started && previous == HoverFreezeMode::Timed);
    return timed ? HoverFreezeMode::Timed : HoverFreezeMode::UntilPointerMoves;
  }
  if (gesture_ends) return HoverFreezeMode::Timed;
  if (phase == TouchPhase::Started) {
    return moves_y ? HoverFreezeMode::UntilPointerMoves : HoverFreezeMode::GestureStarted;
  }
  return previous != HoverFreezeMode::Timed && moves_y ? HoverFreezeMode::UntilPointerMoves : HoverFreezeMode::Timed;
}

void note_scroll_event(Window& window, const ScrollWheelEvent& event, App& app) {
  const std::shared_ptr<HoverFreezeState>& state = window.retained().hover_freeze;
  if (!state->clock) return;
  state->started = state->clock();
  state->pointer = window.pointer_position();
  state->mode = mode_after(event, state->mode);
  if (!state->end_timer) arm_end_timer(state, kEndTimerDelay, window, app);
}

std::shared_ptr<HoverListener> register_element(const std::shared_ptr<HoverFreezeState>& state,
                                                HoverFreezeRecord record) {
  if (*record.hover_state->borrow()) upsert(*state, record);
  return std::make_shared<HoverListener>([freeze = std::weak_ptr<HoverFreezeState>(state), record = std::move(record)](
                                             bool hovered, ElementWindow& window, App& app) {
    if (std::shared_ptr<HoverFreezeState> alive = freeze.lock()) {
      if (hovered) {
        upsert(*alive, record);
      } else {
        remove_records(*alive, record.hover_state);
      }
    }
    (*record.listener)(hovered, window, app);
  });
}

void upsert(HoverFreezeState& state, const HoverFreezeRecord& record) {
  auto kept = std::find_if(state.records.begin(), state.records.end(),
                           [&](const HoverFreezeRecord& entry) { return entry.hover_state == record.hover_state; });
  if (kept != state.records.end()) {
    *kept = record;
  } else {
    state.records.push_back(record);
  }
}

void recheck_hover(Window& window, App& app) {
  HoverFreezeState& state = *window.retained().hover_freeze;
  if (state.records.empty() || is_active(state, window.pointer_position())) return;
  for (const HoverFreezeRecord& record : state.records) {
    if (still_hovered(record, window)) continue;
    window.defer(Window::WindowObserver([record](Window& window, App& app) { end_hover(record, window, app); }), app);
  }
}

}  // namespace brix::hover_freeze
