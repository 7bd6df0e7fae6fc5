#pragma once

#include <concepts>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/elements/element.h"
#include "framework/window/element_id.h"

namespace brix {

class App;
class Window;

// A view without an entity: a plain value (one of the app's cards, a control of the kit) that
// its parent places among its children. It is rendered anew every time its parent lays it out
// and keeps nothing between frames, so it never takes part in view reuse, whatever the
// retention switch says: what must survive lives in the state of the view that builds it, or
// in element state kept by its elements. Everything it builds is scoped under its type's full
// name on the element-id path, so such element state is keyed by a path that holds the name.
//
// The name is spelled out rather than taken from the compiler: it is part of every element
// path inside the component and must not change with the compiler.
template <class C>
concept StatelessComponent = std::move_constructible<C> && requires(C component, Window& window, App& app) {
  { C::kTypeName } -> std::convertible_to<std::string_view>;
  { std::move(component).render(window, app) } -> std::same_as<AnyElement>;
};

namespace detail {
[[noreturn]] void fail_stateless_view_rendered_twice();
[[noreturn]] void fail_stateless_view_not_built();
}  // namespace detail

template <StatelessComponent C>
class StatelessViewElement {
 public:
  // The element the one render built.
  using RequestLayoutState = std::optional<AnyElement>;
  using PrepaintState = std::monostate;

  StatelessViewElement(C component, Window& window) : component_(std::move(component)), window_(&window) {}

  // None: what scopes its elements is its type's name, pushed by each phase.
  std::optional<ElementId> id() const { return std::nullopt; }

  std::pair<LayoutId, RequestLayoutState> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                         App& app) {
    if (!component_) detail::fail_stateless_view_rendered_twice();
    C component = std::move(*component_);
    component_.reset();
    TypeNameScope scope(window);
    AnyElement rendered = std::move(component).render(*window_, app);
    LayoutId layout = rendered.request_layout(window, app);
    return {layout, std::move(rendered)};
  }

  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels>, RequestLayoutState& rendered,
                          ElementWindow& window, App& app) {
    if (!rendered) detail::fail_stateless_view_not_built();
    TypeNameScope scope(window);
    std::optional<FocusHandle> unused = rendered->prepaint(window, app);
    return {};
  }

  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels>, RequestLayoutState& rendered, std::monostate&,
             ElementWindow& window, App& app) {
    if (!rendered) detail::fail_stateless_view_not_built();
    TypeNameScope scope(window);
    rendered->paint(window, app);
  }

 private:
  struct TypeNameScope {
    ElementWindow& window;
    explicit TypeNameScope(ElementWindow& window) : window(window) {
      window.push_element_id(ElementId(SharedString::from_static(C::kTypeName)));
    }
    ~TypeNameScope() { window.pop_element_id(); }
  };

  std::optional<C> component_;
  Window* window_;
};

// The component as a child element, in the frame's element arena.
template <StatelessComponent C>
AnyElement stateless_view(C component, Window& window) {
  return AnyElement(StatelessViewElement<C>(std::move(component), window));
}

// Appends the component, when there is one, to a container's children.
template <StatelessComponent C>
void add_stateless_view(DivChildren& children, std::optional<C> component, Window& window) {
  if (component) children.push_back(stateless_view(std::move(*component), window));
}

// Appends the components in their order.
template <StatelessComponent C>
void add_stateless_views(DivChildren& children, std::vector<C> components, Window& window) {
  children.reserve(children.size() + components.size());
  for (C& component : components) children.push_back(stateless_view(std::move(component), window));
}

}  // namespace brix
