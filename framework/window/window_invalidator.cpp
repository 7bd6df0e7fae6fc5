/*
 * Keeps a window's dirty flag, change count, draw phase and dirty views behind one borrow, and
 * calls the frame request handle after that borrow has ended. set_dirty and invalidate_view both
 * raise the flag, and whichever finds it lowered asks for the frame. During a draw invalidate_view
 * only records the view and counts the change; end_draw then finds the leftover view and dirties
 * the window through set_dirty.
 */
#include "framework/window/window_invalidator.h"

#include <utility>

#include "framework/app/app.h"
#include "framework/window/invalidator_arena.h"

namespace brix {

WindowInvalidator::WindowInvalidator() = default;

std::shared_ptr<WindowInvalidator> WindowInvalidator::make() {
  return std::allocate_shared<WindowInvalidator>(invalidator_arena::Allocator<WindowInvalidator>());
}

void WindowInvalidator::set_frame_request_handle(FrameRequestHandle handle) {
  // The replaced one goes outside the borrow.
  FrameRequestHandle replaced = std::exchange(*frame_request_handle_.borrow_mut(), std::move(handle));
}

void WindowInvalidator::set_dirty(bool dirty) {
  {
    auto state = state_.borrow_mut();
    if (!dirty) {
      state->dirty = false;
      return;
    }
    bool was_dirty = std::exchange(state->dirty, true);
    ++state->change_count;
    if (was_dirty) return;
  }
  call_frame_request_handle();
}

bool WindowInvalidator::invalidate_view(EntityId view, App& app) {
  bool was_dirty;
  {
    auto state = state_.borrow_mut();
    ++state->change_count;
    state->dirty_views.insert(view);
    // The flag stays as it was here, so false means that neither an effect nor a frame request
    // went out.
    if (state->draw_phase != DrawPhase::None) return false;
    was_dirty = std::exchange(state->dirty, true);
  }
  app.push_effect(NotifyEffect{view});
  if (!was_dirty) call_frame_request_handle();
  return true;
}

void WindowInvalidator::request_frame() { call_frame_request_handle(); }

void WindowInvalidator::call_frame_request_handle() const {
  auto handle = frame_request_handle_.borrow();
  if (*handle) (*handle)();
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
  // Views still in the argument are thrown away, so handing a set back cannot mark a view dirty.
  emptied.clear();
  state->dirty_views = std::move(emptied);
}

}  // namespace brix
