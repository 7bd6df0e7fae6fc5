#include "framework/window/window_invalidator.h"

#include "framework/app/app.h"

namespace brix {

WindowInvalidator::WindowInvalidator(base::UniqueFunction<void()> request_frame) {
  state_.borrow_mut()->request_frame = std::move(request_frame);
}

void WindowInvalidator::request_frame() {
  base::UniqueFunction<void()> callback = std::move(state_.borrow_mut()->request_frame);
  if (!callback) return;
  callback();
  auto state = state_.borrow_mut();
  if (!state->request_frame) state->request_frame = std::move(callback);
}

bool WindowInvalidator::invalidate_view(EntityId entity, App& app) {
  bool was_clean;
  {
    auto state = state_.borrow_mut();
    ++state->change_counter;
    state->dirty_views.insert(entity);
    if (state->drawing) return false;
    was_clean = !state->dirty;
    state->dirty = true;
  }
  app.push_effect(NotifyEffect{entity});
  if (was_clean) request_frame();
  return true;
}

void WindowInvalidator::set_dirty(bool dirty) {
  bool was_clean;
  {
    auto state = state_.borrow_mut();
    was_clean = !state->dirty;
    state->dirty = dirty;
    ++state->change_counter;
  }
  if (dirty && was_clean) request_frame();
}

}  // namespace brix
