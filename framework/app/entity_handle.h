#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "base/formatting.h"
#include "framework/app/entity_id.h"
#include "framework/app/entity_ref_counts.h"
#include "framework/support/type_id.h"

namespace brix {

class AnyWeakEntity;
template <class T>
class Entity;
template <class T>
class WeakEntity;

// A strong, untyped handle: keeps its entity alive. Handles are plain data plus a weak
// pointer to the count table, so they may be cloned and dropped on any thread and may
// outlive the App: then they clone uncounted and drop silently.
class AnyEntity {
 public:
  // Adopts one count of the id (as reserved or upgraded).
  AnyEntity(EntityId id, std::weak_ptr<EntityRefCounts> ref_counts, TypeId entity_type);

  AnyEntity(const AnyEntity& other);
  AnyEntity(AnyEntity&& other) noexcept;
  AnyEntity& operator=(const AnyEntity& other);
  AnyEntity& operator=(AnyEntity&& other) noexcept;
  ~AnyEntity() { release(); }

  EntityId entity_id() const { return entity_id_; }
  TypeId entity_type() const { return entity_type_; }

  AnyWeakEntity downgrade() const;

  // The typed handle, when the entity's value is a T.
  template <class T>
  std::optional<Entity<T>> downcast() &&;

 private:
  void release();

  EntityId entity_id_;
  std::weak_ptr<EntityRefCounts> ref_counts_;
  TypeId entity_type_;
};

// A strong handle of an entity whose value is a T.
template <class T>
class Entity : public AnyEntity {
 public:
  WeakEntity<T> downgrade() const;

 private:
  friend class AnyEntity;
  friend class WeakEntity<T>;
  friend class EntityMap;
  explicit Entity(AnyEntity handle) : AnyEntity(std::move(handle)) {}
};

// A weak, untyped handle: names an entity without keeping it alive.
class AnyWeakEntity {
 public:
  AnyWeakEntity(EntityId id, std::weak_ptr<EntityRefCounts> ref_counts, TypeId entity_type)
      : entity_id_(id), ref_counts_(std::move(ref_counts)), entity_type_(entity_type) {}

  EntityId entity_id() const { return entity_id_; }
  TypeId entity_type() const { return entity_type_; }

  // A strong handle while the entity lives; nothing once its last strong handle went, even
  // before the App dropped its value.
  std::optional<AnyEntity> upgrade() const;

 private:
  EntityId entity_id_;
  std::weak_ptr<EntityRefCounts> ref_counts_;
  TypeId entity_type_;
};

template <class T>
class WeakEntity : public AnyWeakEntity {
 public:
  explicit WeakEntity(AnyWeakEntity weak) : AnyWeakEntity(std::move(weak)) {}

  std::optional<Entity<T>> upgrade() const {
    std::optional<AnyEntity> strong = AnyWeakEntity::upgrade();
    if (!strong) return std::nullopt;
    return Entity<T>(std::move(*strong));
  }
};

template <class T>
std::optional<Entity<T>> AnyEntity::downcast() && {
  if (entity_type_ != TypeId::of<T>()) return std::nullopt;
  return Entity<T>(std::move(*this));
}

template <class T>
WeakEntity<T> Entity<T>::downgrade() const {
  return WeakEntity<T>(AnyEntity::downgrade());
}

}  // namespace brix

// "AnyEntity { entity_id: 4294967301 }"
template <>
struct fmt::formatter<brix::AnyEntity> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  auto format(const brix::AnyEntity& entity, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "AnyEntity {{ entity_id: {} }}", entity.entity_id());
  }
};
