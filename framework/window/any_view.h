#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "framework/app/entity_handle.h"

namespace brix {

class AnyElement;
class App;
class StyleRefinement;
class Window;

// Renders the element tree of a view of type V; defined in framework/window/view.h, which
// every file that opens a window on a view with a render must include.
template <class V>
AnyElement render_view(const AnyEntity& entity, Window& window, App& app);

// A type-erased view: the entity that renders an element tree, such as a window's root.
class AnyView {
 public:
  using RenderFn = AnyElement (*)(const AnyEntity& entity, Window& window, App& app);

  // An entity without a render draws an empty box.
  explicit AnyView(AnyEntity entity, RenderFn render = nullptr) : entity_(std::move(entity)), render_(render) {}
  // A view of V, rendered by `V::render(Window&, Context<V>&)` when V has one.
  template <class V>
  static AnyView of(Entity<V> entity) {
    if constexpr (requires { &V::render; }) {
      return AnyView(AnyEntity(std::move(entity)), &render_view<V>);
    } else {
      return AnyView(AnyEntity(std::move(entity)));
    }
  }

  const AnyEntity& entity() const { return entity_; }
  EntityId entity_id() const { return entity_.entity_id(); }
  TypeId entity_type() const { return entity_.entity_type(); }
  RenderFn render() const { return render_; }

  // A view laid out as one box of this style, whatever it renders: it renders only once
  // its box is placed, inside it, so a change inside it never moves what lies around it.
  AnyView cached(std::shared_ptr<const StyleRefinement> style) && {
    cached_style_ = std::move(style);
    return std::move(*this);
  }
  const std::shared_ptr<const StyleRefinement>& cached_style() const { return cached_style_; }

  template <class V>
  std::optional<Entity<V>> downcast() const {
    return AnyEntity(entity_).downcast<V>();
  }

 private:
  AnyEntity entity_;
  RenderFn render_;
  std::shared_ptr<const StyleRefinement> cached_style_;
};

}  // namespace brix
