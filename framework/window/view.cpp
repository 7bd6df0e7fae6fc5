#include "framework/window/view.h"

#include "framework/window/window.h"

namespace brix {

namespace {
// Keeps the view on the window's view stack for the time of one phase.
struct ViewScope {
  Window& window;
  ViewScope(Window& window, EntityId view) : window(window) { window.push_view(view); }
  ~ViewScope() { window.pop_view(); }
};
}  // namespace

std::pair<LayoutId, ViewElement::RequestLayoutState> ViewElement::request_layout(const std::optional<GlobalElementId>&,
                                                                                 ElementWindow& window, App& app) {
  ViewScope scope(*window_, view_.entity_id());
  // Rendering reads the view, so the view's own notifications redraw the window.
  app.entities().read(view_.entity_id());
  AnyElement rendered = view_.render() ? view_.render()(view_.entity(), *window_, app) : AnyElement(EmptyElement{});
  LayoutId layout = rendered.request_layout(window, app);
  return {layout, std::move(rendered)};
}

std::monostate ViewElement::prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>,
                                     RequestLayoutState& rendered, ElementWindow& window, App& app) {
  ViewScope scope(*window_, view_.entity_id());
  window_->next_dispatch_tree().set_view_id(view_.entity_id());
  std::optional<FocusHandle> unused = rendered->prepaint(window, app);
  return {};
}

void ViewElement::paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, RequestLayoutState& rendered,
                        std::monostate&, ElementWindow& window, App& app) {
  ViewScope scope(*window_, view_.entity_id());
  rendered->paint(window, app);
}

}  // namespace brix
