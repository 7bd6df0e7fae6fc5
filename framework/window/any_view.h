#pragma once

#include <optional>
#include <utility>

#include "framework/app/entity_handle.h"

namespace brix {

// A type-erased view: the entity that renders an element tree, such as a window's root.
class AnyView {
 public:
  explicit AnyView(AnyEntity entity) : entity_(std::move(entity)) {}

  const AnyEntity& entity() const { return entity_; }
  EntityId entity_id() const { return entity_.entity_id(); }
  TypeId entity_type() const { return entity_.entity_type(); }

  template <class V>
  std::optional<Entity<V>> downcast() const {
    return AnyEntity(entity_).downcast<V>();
  }

 private:
  AnyEntity entity_;
};

}  // namespace brix
