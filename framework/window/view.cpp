/*
 * Hands each phase to retained_view with the Window kept at construction, not the ElementWindow
 * passed in. The state that request_layout returns goes into prepaint, and prepaint's state into
 * paint, so the three have to run in that order.
 */
#include "framework/window/view.h"

#include "framework/window/window.h"

namespace brix {

std::pair<LayoutId, ViewElement::RequestLayoutState> ViewElement::request_layout(
    const std::optional<GlobalElementId>& id, ElementWindow&, App& app) {
  return retained_view::request_layout(view_, id, *window_, app);
}

ViewElement::PrepaintState ViewElement::prepaint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds,
                                                 RequestLayoutState& layout, ElementWindow&, App& app) {
  return retained_view::prepaint(view_, id, bounds, layout, *window_, app);
}

void ViewElement::paint(const std::optional<GlobalElementId>& id, Bounds<Pixels>, RequestLayoutState&,
                        PrepaintState& prepainted, ElementWindow&, App& app) {
  retained_view::paint(view_, id, prepainted, *window_, app);
}

}  // namespace brix
