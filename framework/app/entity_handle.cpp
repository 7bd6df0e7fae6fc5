/*
 * Keeps the count table in step with the handles that are copied, moved and dropped. A strong
 * handle owns one count: a copy takes another, a move hands it on and release gives it back. A
 * weak handle owns none and must win one through upgrade.
 */
#include "framework/app/entity_handle.h"

namespace brix {

AnyEntity::AnyEntity(EntityId id, std::weak_ptr<EntityRefCounts> ref_counts, TypeId entity_type)
    : entity_id_(id), ref_counts_(std::move(ref_counts)), entity_type_(entity_type) {}

AnyEntity::AnyEntity(const AnyEntity& other)
    : entity_id_(other.entity_id_), ref_counts_(other.ref_counts_), entity_type_(other.entity_type_) {
  // A table that is gone (or never was) counts nothing.
  if (std::shared_ptr<EntityRefCounts> counts = ref_counts_.lock()) counts->increment(entity_id_);
}

AnyEntity::AnyEntity(AnyEntity&& other) noexcept
    : entity_id_(other.entity_id_),
      ref_counts_(std::move(other.ref_counts_)),
      entity_type_(other.entity_type_) {}

AnyEntity& AnyEntity::operator=(const AnyEntity& other) {
  // The copy takes its count before the move assignment releases the old one, so assigning a
  // handle of the same entity never passes through zero.
  if (this != &other) *this = AnyEntity(other);
  return *this;
}

AnyEntity& AnyEntity::operator=(AnyEntity&& other) noexcept {
  if (this != &other) {
    release();
    entity_id_ = other.entity_id_;
    ref_counts_ = std::move(other.ref_counts_);
    entity_type_ = other.entity_type_;
  }
  return *this;
}

void AnyEntity::release() {
  if (std::shared_ptr<EntityRefCounts> counts = ref_counts_.lock()) counts->decrement(entity_id_);
  ref_counts_.reset();
}

AnyWeakEntity AnyEntity::downgrade() const {
  return AnyWeakEntity(entity_id_, ref_counts_, entity_type_);
}

std::optional<AnyEntity> AnyWeakEntity::upgrade() const {
  std::shared_ptr<EntityRefCounts> counts = ref_counts_.lock();
  if (!counts || !counts->try_increment(entity_id_)) return std::nullopt;
  // The constructor adopts the count that try_increment just took.
  return AnyEntity(entity_id_, ref_counts_, entity_type_);
}

}  // namespace brix
