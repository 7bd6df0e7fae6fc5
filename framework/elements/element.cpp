#include "framework/elements/element.h"

#include <fmt/format.h>

#include "base/panic.h"
#include "framework/style/style.h"
#include "framework/window/window.h"

namespace brix {
namespace detail {

void fail_request_layout_twice() { base::fatal("must call request_layout only once"); }
void fail_prepaint_before_request_layout() { base::fatal("must call request_layout before prepaint"); }
void fail_paint_before_prepaint() { base::fatal("must call prepaint before paint"); }
void fail_measure_after_paint() { base::fatal("cannot measure after painting"); }

namespace {
bool axis_changed(const AvailableSpace& before, const AvailableSpace& now) {
  if (before.kind != now.kind) return true;
  return before.is_definite() && !(before.value == now.value);
}
}  // namespace

bool layout_space_changed(const LayoutSpace& before, const LayoutSpace& now) {
  return axis_changed(before.width, now.width) || axis_changed(before.height, now.height);
}

void compute_layout_in_window(LayoutId node, const LayoutSpace& space, ElementWindow& window, App& app) {
  std::unique_ptr<LayoutEngine> engine = std::move(window.layout_engine_slot());
  if (!engine)
    base::fatal("the window's layout engine is taken: a layout was measured from inside its own computation");
  // Measured leaves (texts) shape with the window's text system: they get the window when
  // it is one.
  engine->compute_layout(node, space, window.scale_factor(), dynamic_cast<Window*>(&window), &app);
  window.layout_engine_slot() = std::move(engine);
}

Bounds<Pixels> layout_bounds_in_window(LayoutId node, ElementWindow& window) {
  std::unique_ptr<LayoutEngine>& engine = window.layout_engine_slot();
  if (!engine)
    base::fatal("the window's layout engine is taken: a layout was measured from inside its own computation");
  return engine->layout_bounds(node, window.scale_factor());
}

}  // namespace detail

ScrollLayerOutcome ElementWindow::prepaint_scroll_layer(const ScrollLayerRequest& request, App&) {
  return {snap_offset_to_device(request.scroll_offset, scale_factor()), ScrollLayerKind::Plain, false};
}

Window& drawing_window(ElementWindow& window, std::string_view what) {
  auto* w = dynamic_cast<Window*>(&window);
  if (!w) base::fatal(fmt::format("{} is drawn only in a window", what));
  return *w;
}

std::optional<FocusHandle> AnyElement::prepaint(ElementWindow& window, App& app) {
  bool focus_found_before = window.frame_focus_id().has_value();
  object_->prepaint(drawable_.get(), window, app);
  std::optional<FocusId> focused = window.frame_focus_id();
  if (focus_found_before || !focused) return std::nullopt;
  return window.focus_handle(*focused);
}

std::optional<FocusHandle> AnyElement::prepaint_at(Point<Pixels> origin, ElementWindow& window, App& app) {
  window.push_element_offset(origin);
  std::optional<FocusHandle> focus = prepaint(window, app);
  window.pop_element_offset();
  return focus;
}

std::optional<FocusHandle> AnyElement::prepaint_as_root(Point<Pixels> origin, const LayoutSpace& space,
                                                        ElementWindow& window, App& app) {
  measure(space, window, app);
  return prepaint_at(origin, window, app);
}

void prepaint_children(Point<Pixels> offset, std::span<AnyElement> children, ElementWindow& window, App& app) {
  bool shifts = offset.x.value != 0 || offset.y.value != 0;
  if (shifts) {
    Point<Pixels> current = window.element_offset();
    window.push_element_offset({current.x + offset.x, current.y + offset.y});
  }
  for (AnyElement& child : children) child.prepaint(window, app);
  if (shifts) window.pop_element_offset();
}

void prepaint_children_in_order(Point<Pixels> offset, std::span<AnyElement> children, std::span<const size_t> order,
                                ElementWindow& window, App& app) {
  bool shifts = offset.x.value != 0 || offset.y.value != 0;
  if (shifts) {
    Point<Pixels> current = window.element_offset();
    window.push_element_offset({current.x + offset.x, current.y + offset.y});
  }
  for (size_t index : order) {
    if (index < children.size()) children[index].prepaint(window, app);
  }
  if (shifts) window.pop_element_offset();
}

std::pair<LayoutId, std::monostate> EmptyElement::request_layout(const std::optional<GlobalElementId>&,
                                                                 ElementWindow& window, App&) {
  return {window.request_layout(Style{}, {}), {}};
}

void ElementWindow::paint_layer(const std::optional<GlobalElementId>&, std::span<AnyElement> children, App& app) {
  for (AnyElement& child : children) child.paint(*this, app);
}

}  // namespace brix
