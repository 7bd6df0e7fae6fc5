/*
 * Stores entity values in a vector indexed by the id's index and compares versions, so a stale id
 * finds nothing. A lease moves the value out and end_lease puts it back through store; reads and
 * leases also note the id for dependency tracking. Dropped entities keep their values here until
 * take_dropped clears their records and hands the values to the caller.
 */
#include "framework/app/entity_map.h"

#include <cstdint>
#include <exception>

#include <fmt/format.h>

#include "base/panic.h"

namespace brix {

Lease::~Lease() {
  if (!value_) return;
  // While unwinding from another failure a second one would only hide the first: the value
  // is dropped and the entity stays without one.
  if (std::uncaught_exceptions() > 0) return;
  base::fatal("Leases must be ended with EntityMap::end_lease");
}

void Lease::wrong_type(std::string_view type) { base::fatal(fmt::format("lease of entity holds no {}", type)); }

EntityMap::EntityMap() : values_(1), ref_counts_(std::make_shared<EntityRefCounts>()) {}

void EntityMap::already_being_updated(std::string_view operation, std::string_view type_name) {
  base::fatal(fmt::format("cannot {} {} while it is already being updated", operation, type_name));
}

void EntityMap::record_accessed(EntityId id) {
  auto sets = accessed_entities_.borrow_mut();
  (sets->stack.empty() ? sets->base : sets->stack.back()).insert(id);
}

void EntityMap::record_read_log(EntityId id) {
  if (!tracking_.tracking()) return;
  auto log = tracking_.read_log.borrow_mut();
  // A repeated read within one scope is logged once.
  if (log->size() > tracking_.scope_start && log->back() == id) return;
  log->push_back(id);
}

// exempt_once is used up by the next lease of its entity in either mode but spares it only while
// tracking; exempt spares it in both. A repeated change overwrites the id's number with a higher
// one.
void EntityMap::record_change(EntityId id) {
  ChangeTracking& t = tracking_;
  if (t.exempt_once == id) {
    t.exempt_once.reset();
    if (t.tracking()) return;
  }
  if (t.exempt == id) return;
  if (t.tracking()) {
    t.tracked_lease_changes[id] = ++t.tracked_change_counter;
  } else {
    t.lease_changes[id] = ++t.change_counter;
    t.unnotified.insert(id);
  }
}

const AnyBox* EntityMap::read(EntityId id) {
  // Recorded before the lookup, so a read that finds nothing still counts.
  record_accessed(id);
  record_read_log(id);
  if (id.index >= values_.size()) return nullptr;
  const ValueSlot& slot = values_[id.index];
  return slot.value && slot.version == id.version ? &slot.value : nullptr;
}

void EntityMap::record_reads(std::span<const EntityId> ids) {
  {
    auto sets = accessed_entities_.borrow_mut();
    EntityIdSet& accessed = sets->stack.empty() ? sets->base : sets->stack.back();
    for (EntityId id : ids) {
      // Ids gone stale since they were recorded are left out; one whose value is leased out still
      // matches by version.
      if (id.index < values_.size() && values_[id.index].version == id.version) accessed.insert(id);
    }
  }
  if (tracking_.tracking()) {
    auto log = tracking_.read_log.borrow_mut();
    log->insert(log->end(), ids.begin(), ids.end());
  }
}

Lease EntityMap::lease(const AnyEntity& handle, std::string_view type_name) {
  EntityId id = handle.entity_id();
  record_read_log(id);
  record_change(id);
  record_accessed(id);
  // One message covers a nested update, a lost value and a stale id.
  if (id.index >= values_.size()) already_being_updated("update", type_name);
  ValueSlot& slot = values_[id.index];
  if (!slot.value || slot.version != id.version) already_being_updated("update", type_name);
  // The slot keeps its version but no value, which is how a nested lease or read is caught.
  return Lease(id, std::move(slot.value));
}

void EntityMap::end_lease(Lease lease) { store(lease.id_, std::move(lease.value_)); }

void EntityMap::store(EntityId id, AnyBox value) {
  // The null index would make the resize below ask for 4294967296 slots.
  if (id.is_null()) return;
  if (id.index >= values_.size()) values_.resize(static_cast<size_t>(id.index) + 1);
  ValueSlot& slot = values_[id.index];
  if (!slot.value) {
    slot.version = id.version | 1;
    slot.value = std::move(value);
    return;
  }
  // Same version, or the id is ahead of the slot in wrapping order: the new value wins.
  if (static_cast<int32_t>(id.version - slot.version) >= 0) {
    // With the slot at 3, an id of 5 gives 2 and replaces the value, while an id of 1 gives -2 and
    // loses.
    slot.version = id.version;
    std::swap(slot.value, value);
  }
  // Whichever value lost is dropped here.
}

void EntityMap::forget(EntityId id) {
  {
    auto sets = accessed_entities_.borrow_mut();
    sets->base.erase(id);
    for (auto& set : sets->stack) set.erase(id);
  }
  tracking_.lease_changes.erase(id);
  tracking_.tracked_lease_changes.erase(id);
  tracking_.unnotified.erase(id);
  tracking_.notify_changes.erase(id);
}

std::vector<std::pair<EntityId, AnyBox>> EntityMap::take_dropped() {
  std::vector<std::pair<EntityId, AnyBox>> dropped;
  ref_counts_->take_dropped([&](EntityId id) {
    // Comes before the value checks, so an entity whose value was lost is forgotten too.
    forget(id);
    if (id.index >= values_.size()) return;
    ValueSlot& slot = values_[id.index];
    if (!slot.value || slot.version != id.version) return;  // its value was lost
    dropped.emplace_back(id, std::move(slot.value));
  });
  return dropped;
}

}  // namespace brix
