// The window's tooltip overlay: the offers elements file while they prepaint, the one the
// frame shows, and the delayed window updates the tooltips wait on.
#include "framework/app/app.h"
#include "framework/app/async_context.h"
#include "framework/scheduler/async.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

namespace brix {
namespace {

Async<void> update_window_after(Task<void> timer, AsyncWindowContext context,
                                base::UniqueFunction<void(ElementWindow&, App&)> f) {
  co_await std::move(timer);
  // The App released or quitting, or the window gone: the update has nothing to do.
  (void)context.update_window([&](AnyView, Window& window, App& app) { f(window, app); });
}

}  // namespace

Task<void> Window::update_after(Duration delay, base::UniqueFunction<void(ElementWindow&, App&)> f, App& app) {
  AsyncWindowContext context(id(), app.async_handle());
  return app.foreground_executor().spawn(
      update_window_after(BackgroundExecutor(app.background_executor()).timer(delay), std::move(context), std::move(f)));
}

uint64_t Window::set_tooltip(AnyView view, Point<Pixels> mouse_position, std::shared_ptr<TooltipCheck> check) {
  uint64_t id = next_tooltip_id_++;
  next_frame_.tooltip_requests.push_back({id, std::move(view), mouse_position, std::move(check)});
  return id;
}

bool Window::is_tooltip_hovered(uint64_t id) const { return tooltip_hovered(shown_tooltip_, id, mouse_position_); }

std::optional<AnyElement> Window::prepaint_tooltip(App& app) {
  shown_tooltip_.reset();
  // A drag shows its own view instead.
  if (app.active_drag()) return std::nullopt;
  const LayoutSpace min_content{AvailableSpace::min_content(), AvailableSpace::min_content()};
  std::vector<TooltipRequest>& requests = next_frame_.tooltip_requests;
  for (size_t i = requests.size(); i-- > 0;) {
    AnyElement element = view_element(requests[i].view, *this);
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
