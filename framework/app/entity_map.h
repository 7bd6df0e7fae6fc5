#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/borrow_cell.h"
#include "framework/app/entity_handle.h"
#include "framework/app/entity_id.h"
#include "framework/app/entity_id_table.h"
#include "framework/app/entity_ref_counts.h"
#include "framework/app/read_cells.h"
#include "framework/support/any_box.h"

namespace brix {

// A reserved id whose value does not exist yet. Dropping it unfilled releases the id like
// any handle.
template <class T>
class EntitySlot {
 public:
  EntityId entity_id() const { return handle_.entity_id(); }

 private:
  friend class EntityMap;
  explicit EntitySlot(Entity<T> handle) : handle_(std::move(handle)) {}
  Entity<T> handle_;
};

// An entity's value taken out of the map for an update. It must go back through
// EntityMap::end_lease.
class Lease {
 public:
  Lease(Lease&&) noexcept = default;
  Lease& operator=(Lease&&) = delete;
  ~Lease();

  EntityId entity_id() const { return id_; }

  // The value as a T; another type is a broken contract.
  template <class T>
  T& get() {
    T* value = value_.get<T>();
    if (value == nullptr) wrong_type(type_name<T>());
    return *value;
  }

 private:
  friend class EntityMap;
  Lease(EntityId id, AnyBox value) : id_(id), value_(std::move(value)) {}
  [[noreturn]] static void wrong_type(std::string_view type);

  EntityId id_;
  AnyBox value_;
};

// The ids read since a window draw began: a stack of sets, and a base set used while the
// stack is empty.
struct AccessedEntities {
  std::vector<EntityIdSet> stack;
  EntityIdSet base;
};

// What reads and leases record for the dependency tracking of retained views.
struct ChangeTracking {
  base::BorrowCell<std::vector<EntityId>> read_log;
  uint32_t tracking_depth = 0;  // tracking is on while above 0
  size_t scope_start = 0;       // the log's length when the innermost scope opened
  uint64_t change_counter = 0;
  EntityIdMap<uint64_t> lease_changes;
  EntityIdSet unnotified;
  EntityIdMap<uint64_t> notify_changes;
  uint64_t tracked_change_counter = 0;
  EntityIdMap<uint64_t> tracked_lease_changes;
  std::optional<EntityId> exempt_once;  // the next lease of this entity records no change
  std::optional<EntityId> exempt;       // leases of this entity record no change
  // Versions of shared states read while tracking, such as a scroll handle's.
  base::BorrowCell<std::vector<VersionRead>> version_reads;

  bool tracking() const { return tracking_depth > 0; }
  void record_version_read(const VersionCellRef& cell) {
    if (tracking()) version_reads.borrow_mut()->push_back({cell, cell->version});
  }
};

// The App's store of entities: every shared piece of UI state, boxed and named by an
// EntityId. Values are main-thread data; only the count table is shared with handles.
class EntityMap {
 public:
  EntityMap();
  EntityMap(const EntityMap&) = delete;
  EntityMap& operator=(const EntityMap&) = delete;

  // A new id (count 1) for a value of type T that is built afterwards and may use the id.
  template <class T>
  EntitySlot<T> reserve() {
    return EntitySlot<T>(Entity<T>(AnyEntity(ref_counts_->reserve(), ref_counts_, TypeId::of<T>())));
  }

  // Stores the slot's value and hands out its strong handle. Counts as a read, not a change.
  template <class T>
  Entity<T> insert(EntitySlot<T> slot, T value) {
    EntityId id = slot.entity_id();
    record_accessed(id);
    record_read_log(id);
    store(id, AnyBox::make<T>(std::move(value)));
    return std::move(slot.handle_);
  }

  // The stored value, or null while it is leased out, lost or the id is stale.
  const AnyBox* read(EntityId id);

  // The typed read of a handle: a missing value (or another type) is a broken contract.
  template <class T>
  const T& read(const Entity<T>& entity) {
    const AnyBox* box = read(entity.entity_id());
    const T* value = box != nullptr ? box->get<T>() : nullptr;
    if (value == nullptr) already_being_updated("read", type_name<T>());
    return *value;
  }

  // Reads made by a stored record, noted again as reads of the window being drawn and, while
  // tracking, logged (repeats included).
  void record_reads(std::span<const EntityId> ids);

  // Takes the value out for an update, recording the read and the change.
  Lease lease(const AnyEntity& handle, std::string_view type_name);
  template <class T>
  Lease lease(const Entity<T>& entity) {
    return lease(entity, type_name<T>());
  }

  void end_lease(Lease lease);

  // Forgets every entity whose last handle went and hands over the values, in release order.
  std::vector<std::pair<EntityId, AnyBox>> take_dropped();

  base::BorrowCell<AccessedEntities>& accessed_entities() { return accessed_entities_; }
  ChangeTracking& change_tracking() { return tracking_; }
  const std::shared_ptr<EntityRefCounts>& ref_counts() const { return ref_counts_; }

 private:
  struct ValueSlot {
    uint32_t version = 0;
    AnyBox value;  // empty while vacant
  };

  [[noreturn]] static void already_being_updated(std::string_view operation, std::string_view type_name);
  void record_accessed(EntityId id);
  void record_read_log(EntityId id);
  void record_change(EntityId id);
  void store(EntityId id, AnyBox value);
  void forget(EntityId id);

  std::vector<ValueSlot> values_;
  std::shared_ptr<EntityRefCounts> ref_counts_;
  base::BorrowCell<AccessedEntities> accessed_entities_;
  ChangeTracking tracking_;
};

}  // namespace brix
