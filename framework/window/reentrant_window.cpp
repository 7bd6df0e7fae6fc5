#include "framework/window/reentrant_window.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "base/log.h"
#include "base/log_failure.h"
#include "framework/app/app.h"
#include "framework/scheduler/future.h"
#include "framework/support/arena.h"
#include "framework/window/window.h"

namespace brix {

namespace {

// The value of a result; none when it failed, which is logged.
template <class T>
std::optional<T> logged(base::Result<T> result, std::string_view what, WindowId window) {
  if (result) return std::move(result).take();
  base::log_error(ReentrantWindow::kLogTarget, fmt::format("{} for window {}", what, window), result.error());
  return std::nullopt;
}

void logged(const base::Result<void>& result, std::string_view what, WindowId window) {
  if (!result) {
    base::log_error(ReentrantWindow::kLogTarget, fmt::format("{} for window {}", what, window), result.error());
  }
}

// The handles of the windows whose frame request waits for the App: one replay each.
base::BorrowCell<std::vector<AnyWindowHandle>>& deferred_frame_requests() {
  thread_local base::BorrowCell<std::vector<AnyWindowHandle>> requests;
  return requests;
}

void replay_frame_request(AsyncWindowContext context, AnyWindowHandle handle) {
  std::shared_ptr<AppCell> cell = context.app().lock();
  if (cell && cell->is_borrowed()) {
    // Still busy: try again later; new requests keep coalescing into this one.
    spawn_local_task(context, [context, handle] { replay_frame_request(context, handle); });
    return;
  }
  {
    auto requests = deferred_frame_requests().borrow_mut();
    requests->erase(std::remove(requests->begin(), requests->end(), handle), requests->end());
  }
  if (!cell) return;
  cell.reset();
  base::Result<void> ignored = context.update_window([](AnyView, Window& window, App&) { window.refresh(); });
  (void)ignored;
}

}  // namespace

void spawn_local_task(const AsyncWindowContext& context, base::UniqueFunction<void()> work) {
  context.foreground_executor()
      .spawn(poll_fn([work = std::move(work)](const Waker&) mutable {
        work();
        return Poll<Unit>(Unit{});
      }))
      .detach();
}

void ReentrantWindow::install(PlatformWindow& platform_window, AsyncWindowContext context) {
  auto record = std::make_shared<ReentrantWindow>(std::move(context));
  platform_window.on_resize([record](Size<Pixels>, float) { record->handle_bounds_change(); });
  platform_window.on_moved([record] { record->handle_bounds_change(); });
  platform_window.on_display_change([record] { record->handle_display_change(); });
  platform_window.on_input([record](PlatformInputEvent event) { return record->handle_input(std::move(event)); });
  platform_window.on_hit_test_window_control([record] { return record->hit_test_window_controls(); });
}

bool ReentrantWindow::app_is_free() const { return AppCell::try_borrow_for_window(context_.app()); }

std::optional<DispatchEventResult> ReentrantWindow::dispatch(PlatformInputEvent event) {
  return logged(context_.update_window([&event](AnyView, Window& window, App& app) {
    return window.dispatch_input(std::move(event), app);
  }),
                "dispatching input", context_.window_id());
}

void ReentrantWindow::bounds_changed() {
  logged(context_.update_window([](AnyView, Window& window, App& app) { window.bounds_changed(app); }),
         "handling bounds change", context_.window_id());
}

std::optional<DispatchEventResult> ReentrantWindow::handle_input(PlatformInputEvent event) {
  bool free = app_is_free();
  if (free && nothing_pending()) return dispatch(std::move(event));
  pending_.borrow_mut()->queue.push_back(std::move(event));
  LOG_DEBUG(kLogTarget, "deferring input for window {} dispatched while the app is borrowed", context_.window_id());
  if (free) {
    drain();
  } else {
    schedule_replay();
  }
  return DispatchEventResult{};
}

void ReentrantWindow::handle_bounds_change() {
  bool free = app_is_free();
  if (free && nothing_pending()) return bounds_changed();
  pending_.borrow_mut()->bounds_pending = true;
  if (free) {
    drain();
  } else {
    schedule_replay();
  }
}

void ReentrantWindow::handle_display_change() {
  bool free = app_is_free();
  if (free && nothing_pending()) return context_.update_for_display_change();
  pending_.borrow_mut()->display_pending = true;
  if (free) {
    drain();
  } else {
    schedule_replay();
  }
}

std::optional<WindowControlArea> ReentrantWindow::hit_test_window_controls() {
  if (!app_is_free()) return std::nullopt;
  std::optional<std::optional<WindowControlArea>> answer =
      logged(context_.update_window([](AnyView, Window& window, App&) { return window.hit_test_window_control(); }),
             "hit-testing window controls", context_.window_id());
  return answer ? *answer : std::nullopt;
}

void ReentrantWindow::drain() {
  enum class Work { Bounds, Display, Input };
  for (;;) {
    if (!app_is_free()) return schedule_replay();
    Work work;
    std::optional<PlatformInputEvent> event;
    {
      auto pending = pending_.borrow_mut();
      if (pending->bounds_pending) {
        pending->bounds_pending = false;
        work = Work::Bounds;
      } else if (pending->display_pending) {
        pending->display_pending = false;
        work = Work::Display;
      } else if (!pending->queue.empty()) {
        event = std::move(pending->queue.front());
        pending->queue.pop_front();
        work = Work::Input;
      } else {
        return;
      }
    }
    // The pending record is released during the work, so that callbacks arriving meanwhile
    // can record more; what they record is served before the next queued event.
    switch (work) {
      case Work::Bounds:
        bounds_changed();
        break;
      case Work::Display:
        context_.update_for_display_change();
        break;
      case Work::Input:
        // The platform was told the event was handled, so it typed nothing for it.
        logged(context_.update_window([&event](AnyView, Window& window, App& app) {
          window.dispatch_deferred_input(std::move(*event), app);
        }),
               "dispatching input", context_.window_id());
        break;
    }
  }
}

void ReentrantWindow::schedule_replay() {
  if (replay_scheduled_) return;
  replay_scheduled_ = true;
  spawn_local_task(context_, [self = shared_from_this()] {
    self->replay_scheduled_ = false;
    if (!self->context_.app().expired()) self->drain();
  });
}

bool ReentrantWindow::defer_frame_request(const AnyWindowHandle& handle, const AsyncWindowContext& context) {
  if (ElementArenaScope::current() != nullptr) return true;
  if (AppCell::try_borrow_for_window(context.app())) return false;
  LOG_DEBUG(kLogTarget, "deferring frame request for window {} made while the app is borrowed", handle.id);
  {
    auto requests = deferred_frame_requests().borrow_mut();
    if (std::find(requests->begin(), requests->end(), handle) != requests->end()) return true;
    requests->push_back(handle);
  }
  spawn_local_task(context, [context, handle] { replay_frame_request(context, handle); });
  return true;
}

}  // namespace brix
