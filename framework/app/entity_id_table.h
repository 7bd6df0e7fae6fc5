#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/fx_hash.h"
#include "base/panic.h"
#include "framework/app/entity_id.h"

namespace brix {

namespace detail {

// Open addressing with linear probing over a power-of-two table, keyed by EntityId. A slot
// whose key has version 0 is vacant: that version never names an entity. Deletion shifts
// the following run back, so no tombstones build up. Every read of an entity touches one of
// these, so they must not cost a node allocation each.
template <class Slot, class KeyOf>
class EntityIdTable {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Empties the table in place: its storage serves the ids that come next.
  void clear() {
    if (size_ == 0) return;
    for (Slot& slot : slots_) {
      if (KeyOf()(slot).version != 0) slot = Slot{};
    }
    size_ = 0;
  }

  Slot* find(EntityId id) {
    if (slots_.empty()) return nullptr;
    for (size_t i = home(id);; i = next(i)) {
      EntityId key = KeyOf()(slots_[i]);
      if (key == id) return &slots_[i];
      if (key.version == 0) return nullptr;
    }
  }
  const Slot* find(EntityId id) const { return const_cast<EntityIdTable*>(this)->find(id); }

  // The slot of the id, made when absent; the bool tells whether it was made.
  std::pair<Slot*, bool> emplace(EntityId id) {
    if (id.version == 0) base::fatal("an entity id of version 0 names no entity");
    if ((size_ + 1) * 4 > slots_.size() * 3) grow();
    for (size_t i = home(id);; i = next(i)) {
      EntityId key = KeyOf()(slots_[i]);
      if (key == id) return {&slots_[i], false};
      if (key.version == 0) {
        slots_[i] = Slot{};
        KeyOf()(slots_[i]) = id;
        ++size_;
        return {&slots_[i], true};
      }
    }
  }

  bool erase(EntityId id) {
    Slot* found = find(id);
    if (found == nullptr) return false;
    size_t hole = static_cast<size_t>(found - slots_.data());
    // Shift back every slot of the run that may live in the hole.
    for (size_t i = next(hole);; i = next(i)) {
      EntityId key = KeyOf()(slots_[i]);
      if (key.version == 0) break;
      size_t wanted = home(key);
      bool movable = hole <= i ? (wanted <= hole || wanted > i) : (wanted <= hole && wanted > i);
      if (movable) {
        slots_[hole] = std::move(slots_[i]);
        hole = i;
      }
    }
    slots_[hole] = Slot{};
    --size_;
    return true;
  }

  template <class F>
  void for_each(F&& f) const {
    for (const Slot& slot : slots_) {
      if (KeyOf()(slot).version != 0) f(slot);
    }
  }

 private:
  size_t home(EntityId id) const {
    uint64_t hash = base::FxHash<EntityId>()(id);
    return static_cast<size_t>(hash >> shift_);
  }
  size_t next(size_t i) const { return (i + 1) & (slots_.size() - 1); }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    size_t capacity = old.empty() ? 16 : old.size() * 2;
    slots_ = std::vector<Slot>(capacity);
    shift_ = 64 - std::countr_zero(capacity);
    size_ = 0;
    for (Slot& slot : old) {
      EntityId key = KeyOf()(slot);
      if (key.version != 0) *emplace(key).first = std::move(slot);
    }
  }

  std::vector<Slot> slots_;
  size_t size_ = 0;
  int shift_ = 64;
};

struct IdOfId {
  EntityId& operator()(EntityId& id) const { return id; }
  EntityId operator()(const EntityId& id) const { return id; }
};

struct IdOfPair {
  template <class V>
  EntityId& operator()(std::pair<EntityId, V>& slot) const {
    return slot.first;
  }
  template <class V>
  EntityId operator()(const std::pair<EntityId, V>& slot) const {
    return slot.first;
  }
};

}  // namespace detail

// A set of entity ids.
class EntityIdSet {
 public:
  bool insert(EntityId id) { return table_.emplace(id).second; }
  bool erase(EntityId id) { return table_.erase(id); }
  bool contains(EntityId id) const { return table_.find(id) != nullptr; }
  size_t size() const { return table_.size(); }
  bool empty() const { return table_.empty(); }
  void clear() { table_.clear(); }
  template <class F>
  void for_each(F&& f) const {
    table_.for_each(std::forward<F>(f));
  }

 private:
  detail::EntityIdTable<EntityId, detail::IdOfId> table_;
};

// A map from entity ids to values.
template <class V>
class EntityIdMap {
 public:
  V& operator[](EntityId id) { return table_.emplace(id).first->second; }
  // The id's value, made when absent; the bool tells whether it was made.
  std::pair<V*, bool> try_emplace(EntityId id) {
    auto [slot, made] = table_.emplace(id);
    return {&slot->second, made};
  }
  V* find(EntityId id) {
    auto* slot = table_.find(id);
    return slot ? &slot->second : nullptr;
  }
  const V* find(EntityId id) const {
    auto* slot = table_.find(id);
    return slot ? &slot->second : nullptr;
  }
  bool erase(EntityId id) { return table_.erase(id); }
  bool contains(EntityId id) const { return table_.find(id) != nullptr; }
  size_t size() const { return table_.size(); }
  bool empty() const { return table_.empty(); }
  void clear() { table_.clear(); }
  // Calls `f` with each (id, value) pair.
  template <class F>
  void for_each(F&& f) const {
    table_.for_each(std::forward<F>(f));
  }

 private:
  detail::EntityIdTable<std::pair<EntityId, V>, detail::IdOfPair> table_;
};

}  // namespace brix
