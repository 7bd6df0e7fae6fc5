#include "kit/input/input_state.h"

#include <utility>

#include "framework/app/app_cell.h"
#include "framework/app/async_context.h"
#include "framework/scheduler/async.h"
#include "framework/window/window.h"

namespace brix_kit {

namespace {

// Half a blink: how long the caret shows, and then how long it hides.
constexpr brix::Duration kBlinkHalf = brix::Duration(std::chrono::milliseconds(500));

// Holds the App only weakly, so that a blink still waiting when the App goes keeps nothing
// of it alive.
brix::Async<void> blink_after(std::weak_ptr<brix::AppCell> app, brix::WeakEntity<InputState> state,
                              brix::Task<void> timer) {
  co_await std::move(timer);
  std::shared_ptr<brix::AppCell> cell = app.lock();
  if (!cell) co_return;
  cell->borrow_mut()->update([&](brix::App& app) {
    std::optional<brix::Entity<InputState>> alive = state.upgrade();
    if (!alive) return;
    app.update_entity(*alive, [](InputState& input, brix::Context<InputState>& cx) { input.blink_step(cx); });
  });
}

}  // namespace

InputState::InputState(brix::Window& window, brix::Context<InputState>&) : focus_handle_(window.focus_map()) {
  focus_handle_.set_tab_stop(true);
}

void InputState::set_value(std::string_view text, brix::Window&, brix::Context<InputState>& cx) {
  edit_.set_value(text);
  cx.notify();
}

void InputState::move_to_end(brix::Context<InputState>& cx) {
  edit_.move_end(false);
  restart_blink(cx);
}

void InputState::set_number_mode(bool on, brix::Context<InputState>& cx) {
  number_mode_ = on;
  cx.notify();
}

void InputState::focus(brix::Window& window) { window.focus(focus_handle_); }

bool InputState::is_focused(const brix::Window& window) const { return window.focused_id() == focus_handle_.id(); }

void InputState::restart_blink(brix::Context<InputState>& cx) {
  caret_visible_ = true;
  schedule_blink(cx);
  cx.notify();
}

void InputState::blink_step(brix::Context<InputState>& cx) {
  // The timer's own task is running now: let it finish instead of cancelling it.
  if (blink_) std::move(*blink_).detach();
  blink_.reset();
  if (!was_focused_) return;
  caret_visible_ = !caret_visible_;
  schedule_blink(cx);
  cx.notify();
}

void InputState::schedule_blink(brix::Context<InputState>& cx) {
  brix::App& app = cx.app();
  brix::BackgroundExecutor background = app.background_executor();
  blink_.emplace(
      app.foreground_executor().spawn(blink_after(app.async_handle().app(), cx.weak_entity(), background.timer(kBlinkHalf))));
}

void InputState::edited(bool changed, brix::Context<InputState>& cx) {
  restart_blink(cx);
  if (changed) cx.emit(InputEvent(input_event::Change{}));
}

void InputState::sync_focus(bool focused, brix::Context<InputState>& cx) {
  if (focused == was_focused_) return;
  was_focused_ = focused;
  if (focused) {
    restart_blink(cx);
    cx.emit(InputEvent(input_event::Focus{}));
    return;
  }
  // A composition the focus leaves behind is dropped, as the input method drops it.
  edit_.cancel_marked();
  drag_clicks.reset();
  blink_.reset();
  cx.notify();
  cx.emit(InputEvent(input_event::Blur{}));
}

}  // namespace brix_kit
