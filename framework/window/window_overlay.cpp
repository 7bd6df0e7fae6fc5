// The window's overlay above the element tree (the view of the drag in progress, or the
// tooltip the frame shows among the offers elements file while they prepaint), the delayed
// window updates tooltips wait on, and the key listeners elements add to their dispatch nodes.
#include "base/log.h"
#include "framework/app/app.h"
#include "framework/app/async_context.h"
#include "framework/elements/active_drag.h"
#include "framework/scheduler/async.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework/window/window_log_target.h"

namespace brix {
namespace {

// Holds the App weakly and no executor: while it waits, the dispatcher's queues hold it, and
// an executor here would keep the dispatcher alive through its own queue.
Async<void> update_window_after(Task<void> timer, std::weak_ptr<AppCell> app_handle, WindowId window,
                                base::UniqueFunction<void(ElementWindow&, App&)> f) {
  co_await std::move(timer);
  // The App released or quitting, or the window gone: the update has nothing to do.
  (void)enter_app<void>(
      app_handle,
      [&](App& entered) {
        return entered.update_window(window, [&](AnyView, Window& updated, App& app) { f(updated, app); });
      },
      base::SourceLocation::current());
}

}  // namespace

Task<void> Window::update_after(Duration delay, base::UniqueFunction<void(ElementWindow&, App&)> f, App& app) {
  return app.foreground_executor().spawn(update_window_after(BackgroundExecutor(app.background_executor()).timer(delay),
                                                             app.async_handle().app(), id(), std::move(f)));
}

uint64_t Window::set_tooltip(AnyView view, Point<Pixels> mouse_position, std::shared_ptr<TooltipCheck> check) {
  uint64_t id = next_tooltip_id_++;
  next_frame_.tooltip_requests.push_back({id, std::move(view), mouse_position, std::move(check)});
  return id;
}

void Window::add_key_listener(ElementKeyListener listener) {
  next_frame_.dispatch_tree.add_node_listener(
      std::make_shared<base::UniqueFunction<void(const PlatformInputEvent&, DispatchPhase, Window&, App&)>>(
          [listener = std::move(listener)](const PlatformInputEvent& event, DispatchPhase phase, Window& window,
                                           App& app) mutable { listener(event, phase, window, app); }));
}

// Only the shown tooltip's answer depends on the pointer: the read of its position is logged
// for dependency tracking then alone.
bool Window::is_tooltip_hovered(uint64_t id) const {
  if (!shown_tooltip_ || shown_tooltip_->id != id) return false;
  return tooltip_hovered(shown_tooltip_, id, mouse_position());
}

std::optional<AnyElement> Window::prepaint_overlay(App& app) {
  shown_tooltip_.reset();
  const LayoutSpace min_content{AvailableSpace::min_content(), AvailableSpace::min_content()};
  // A drag shows its view under the pointer, where the pointer holds it, and no tooltip.
  if (app.active_drag()) {
    const ActiveDrag* drag = active_drag(app);
    if (!drag) return std::nullopt;
    AnyElement element = view_element(drag->view, *this);
    Point<Pixels> origin{mouse_position_.x - drag->cursor_offset.x, mouse_position_.y - drag->cursor_offset.y};
    std::optional<FocusHandle> unused = element.prepaint_as_root(origin, min_content, *this, app);
    return element;
  }
  std::vector<TooltipRequest>& requests = next_frame_.tooltip_requests;
  for (size_t i = requests.size(); i-- > 0;) {
    if (!requests[i].view) {
      LOG_ERROR(kWindowLog, "Unexpectedly absent TooltipRequest");
      continue;
    }
    AnyElement element = view_element(*requests[i].view, *this);
    Size<Pixels> size = element.measure(min_content, *this, app);
    Bounds<Pixels> bounds{place_tooltip(requests[i].mouse_position, size, paint_.viewport_size), size};
    // Held here: the check may drop the state that holds it.
    std::shared_ptr<TooltipCheck> check = requests[i].check;
    if (!(*check)(bounds, *this, app)) continue;
    std::optional<FocusHandle> unused = element.prepaint_at(bounds.origin, *this, app);
    shown_tooltip_ = ShownTooltip{bounds, requests[i].id};
    return element;
  }
  return std::nullopt;
}

}  // namespace brix
