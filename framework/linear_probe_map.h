#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace brix {

// A hash map of large-keyed entries probed every frame: open addressing with linear
// probing and each slot's hash kept beside its entry, so a probe reads one run of slots
// instead of chasing list nodes. Keys test false when empty (a null pointer-like key), which
// marks a free slot; lookups take any key form that `Equal` compares with a stored key, with
// its hash computed once by the caller.
template <class Key, class Value, class Hash, class Equal>
class LinearProbeMap {
 public:
  struct Entry {
    Key key;
    Value value;
  };

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  static constexpr size_t npos = SIZE_MAX;

  // The slot of the entry whose key equals `probe`, or npos.
  template <class Probe>
  size_t find(const Probe& probe, size_t hash) const {
    if (size_ == 0) return npos;
    for (size_t i = hash & mask(); slots_[i].entry.key; i = (i + 1) & mask()) {
      if (slots_[i].hash == hash && Equal()(slots_[i].entry.key, probe)) return i;
    }
    return npos;
  }

  // Starts loading the slot a key of this hash probes first, so that a probe of another map
  // can run meanwhile.
  void prefetch(size_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[hash & mask()]);
  }
  // Starts loading what the key and the value of the entry in that slot point to, when the
  // slot holds an entry of this hash, so that comparing the key and using the value wait
  // for one load instead of two in a row.
  void prefetch_entry(size_t hash) const {
    if (slots_.empty()) return;
    const Slot& slot = slots_[hash & mask()];
    if (slot.hash != hash || !slot.entry.key) return;
    __builtin_prefetch(&*slot.entry.key);
    if (slot.entry.value) __builtin_prefetch(&*slot.entry.value);
  }

  const Entry& at(size_t slot) const { return slots_[slot].entry; }
  // The key must stay as it is: the slot was chosen by its hash.
  Entry& at(size_t slot) { return slots_[slot].entry; }

  // Removes the entry in the slot `find` gave and answers it.
  Entry take(size_t hole) {
    Entry taken = std::move(slots_[hole].entry);
    slots_[hole].entry = Entry{};
    --size_;
    // Later slots of the probe run move back into the hole when their home allows it.
    for (size_t next = (hole + 1) & mask(); slots_[next].entry.key; next = (next + 1) & mask()) {
      size_t home = slots_[next].hash & mask();
      bool may_move = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
      if (!may_move) continue;
      slots_[hole] = std::move(slots_[next]);
      slots_[next].entry = Entry{};
      hole = next;
    }
    return taken;
  }

  // Inserts the entry; an entry with an equal key is replaced, or kept when `replace` is false.
  void insert(Entry entry, size_t hash, bool replace = true) {
    if ((size_ + 1) * 4 > slots_.size() * 3) grow();
    size_t i = hash & mask();
    for (; slots_[i].entry.key; i = (i + 1) & mask()) {
      if (slots_[i].hash == hash && Equal()(slots_[i].entry.key, entry.key)) {
        if (replace) slots_[i].entry.value = std::move(entry.value);
        return;
      }
    }
    slots_[i] = Slot{hash, std::move(entry)};
    ++size_;
  }
  void insert(Entry entry) {
    size_t hash = Hash()(entry.key);
    insert(std::move(entry), hash);
  }

  // Removes every entry the predicate holds for, in place. A removal may shift a later
  // entry into the slot just checked, so that slot is checked again; entries that wrap
  // around from the table's start are checked twice, which the predicate allows.
  template <class Predicate>
  void erase_if(Predicate predicate) {
    if (size_ == 0) return;
    for (size_t i = 0; i < slots_.size(); ++i) {
      while (slots_[i].entry.key && predicate(slots_[i].entry)) take(i);
    }
  }

  // Moves every entry of `other` in; on equal keys `other`'s entry wins. The larger table
  // keeps its storage; `other` is left empty.
  void merge_from(LinearProbeMap& other) {
    bool others_win = true;
    if (other.size_ > size_) {
      std::swap(slots_, other.slots_);
      std::swap(size_, other.size_);
      others_win = false;
    }
    if (other.size_ == 0) return;
    for (Slot& slot : other.slots_) {
      if (slot.entry.key) insert(std::move(slot.entry), slot.hash, others_win);
      slot.entry = Entry{};
    }
    other.size_ = 0;
  }

  // Drops every entry and keeps the storage.
  void clear() {
    if (size_ == 0) return;
    for (Slot& slot : slots_) {
      if (slot.entry.key) slot.entry = Entry{};
    }
    size_ = 0;
  }

 private:
  struct Slot {
    size_t hash = 0;
    Entry entry;
  };

  size_t mask() const { return slots_.size() - 1; }

  void grow() {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots_.empty() ? 16 : slots_.size() * 2));
    size_ = 0;
    for (Slot& slot : old) {
      if (slot.entry.key) insert(std::move(slot.entry), slot.hash);
    }
  }

  std::vector<Slot> slots_;
  size_t size_ = 0;
};

}  // namespace brix
