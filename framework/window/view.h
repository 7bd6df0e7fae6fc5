#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "framework/app/app.h"
#include "framework/elements/element.h"
#include "framework/fast/retained_view.h"
#include "framework/window/any_view.h"

namespace brix {

class Window;

template <class V>
AnyElement render_view(const AnyEntity& entity, Window& window, App& app) {
  std::optional<Entity<V>> view = AnyEntity(entity).downcast<V>();
  return app.update_entity(*view, [&](V& value, Context<V>& context) {
    auto rendered = value.render(window, context);
    if constexpr (std::is_same_v<decltype(rendered), AnyElement>) {
      return rendered;
    } else {
      return AnyElement(std::move(rendered));
    }
  });
}

// The element of a view drawn in a window: renders the view (or replays what it drew last
// frame, framework/fast/retained_view.h), and stands for it on the view stack and in the
// dispatch tree while its tree is drawn.
class ViewElement {
 public:
  using RequestLayoutState = ViewLayoutState;
  using PrepaintState = ViewPrepaintState;

  ViewElement(AnyView view, Window& window) : view_(std::move(view)), window_(&window) {}

  std::optional<ElementId> id() const { return ElementId::view(view_.entity_id()); }
  std::pair<LayoutId, RequestLayoutState> request_layout(const std::optional<GlobalElementId>& id,
                                                         ElementWindow& window, App& app);
  PrepaintState prepaint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, RequestLayoutState& layout,
                         ElementWindow& window, App& app);
  void paint(const std::optional<GlobalElementId>& id, Bounds<Pixels>, RequestLayoutState&, PrepaintState& prepainted,
             ElementWindow& window, App& app);

 private:
  AnyView view_;
  Window* window_;
};

// A child view inside its parent's element tree.
inline AnyElement view_element(AnyView view, Window& window) {
  return AnyElement(ViewElement(std::move(view), window));
}

}  // namespace brix
