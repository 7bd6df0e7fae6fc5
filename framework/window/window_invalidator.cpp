#include "framework/window/window_invalidator.h"

#include <utility>

#include "framework/app/app.h"

namespace brix {

WindowInvalidator::WindowInvalidator() = default;

void WindowInvalidator::set_frame_request_handle(FrameRequestHandle handle) {
  Rc<FrameRequestHandle> shared;
  if (handle) shared = Rc<FrameRequestHandle>::make(std::move(handle));
  // The replaced one goes outside the borrow.
  Rc<FrameRequestHandle> replaced = std::exchange(state_.borrow_mut()->frame_request_handle, std::move(shared));
}

void WindowInvalidator::set_dirty(bool dirty) {
  Rc<FrameRequestHandle> handle;
  {
    auto state = state_.borrow_mut();
    if (!dirty) {
      state->dirty = false;
      return;
    }
    bool was_dirty = std::exchange(state->dirty, true);
    ++state->change_count;
    if (was_dirty || !state->frame_request_handle) return;
    handle = state->frame_request_handle;
  }
  // Called outside the borrow: the platform may reach back into the invalidator.
  (*handle)();
}

bool WindowInvalidator::invalidate_view(EntityId view, App& app) {
  Rc<FrameRequestHandle> handle;
  {
    auto state = state_.borrow_mut();
    ++state->change_count;
    state->dirty_views.insert(view);
    if (state->draw_phase != DrawPhase::None) return false;
    if (!std::exchange(state->dirty, true)) handle = state->frame_request_handle;
  }
  app.push_effect(NotifyEffect{view});
  if (handle) (*handle)();
  return true;
}

void WindowInvalidator::request_frame() {
  Rc<FrameRequestHandle> handle = state_.borrow()->frame_request_handle;
  if (handle) (*handle)();
}

void WindowInvalidator::end_draw() {
  bool notified_while_drawing;
  {
    auto state = state_.borrow_mut();
    state->draw_phase = DrawPhase::None;
    notified_while_drawing = !state->dirty_views.empty();
  }
  if (notified_while_drawing) set_dirty(true);
}

EntityIdSet WindowInvalidator::take_dirty_views() { return std::exchange(state_.borrow_mut()->dirty_views, {}); }

void WindowInvalidator::return_dirty_views(EntityIdSet emptied) {
  auto state = state_.borrow_mut();
  // Views dirtied since the take keep their set.
  if (!state->dirty_views.empty()) return;
  emptied.clear();
  state->dirty_views = std::move(emptied);
}

}  // namespace brix
