#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace brix {

// A hash map for tables that a frame walks in the same order every time: the entries lie in
// insertion order in one array, and a small index of positions (eight bytes a slot, probed
// linearly) finds them.
//
// A lookup first tries the entry after the one the last lookup found, so a frame that asks for
// its entries in the order it stored them reads that array front to back and never touches the
// index. The index is brought up to date only when a lookup misses that guess: entries added
// since are indexed then, all at once.
//
// Keys test false when empty (a null pointer-like key); a taken entry leaves such a hole behind,
// which later additions close up once holes outnumber entries. Its index slot stays until then
// (lookups pass over it like over another key's). Lookups take any key form that `Equal`
// compares with a stored key, with its hash computed once by the caller. A position that `find`
// answers stays valid until the next addition or removal.
template <class Key, class Value, class Hash, class Equal>
class DenseProbeMap {
 public:
  struct Entry {
    Key key;
    Value value;
  };

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  static constexpr size_t npos = SIZE_MAX;

  // The position of the entry whose key equals `probe`, or npos.
  template <class Probe>
  size_t find(const Probe& probe, size_t hash) {
    if (size_ == 0) return npos;
    if (cursor_ < entries_.size() && holds(entries_[cursor_], probe, hash)) return cursor_++;
    index_added();
    for (size_t i = hash & mask(); index_[i] != 0; i = (i + 1) & mask()) {
      if (tag_of(index_[i]) != static_cast<uint32_t>(hash)) continue;
      size_t position = position_of(index_[i]);
      if (holds(entries_[position], probe, hash)) {
        cursor_ = position + 1;
        return position;
      }
    }
    return npos;
  }

  const Entry& at(size_t position) const { return entries_[position].entry; }
  // The key must stay as it is: the index found it by its hash.
  Entry& at(size_t position) { return entries_[position].entry; }

  // Removes the entry at the position `find` gave and answers it.
  Entry take(size_t position) {
    Entry taken = std::move(entries_[position].entry);
    entries_[position].entry = Entry{};
    if (position < indexed_) ++stale_slots_;
    if (--size_ == 0) reset();
    return taken;
  }

  // Inserts the entry; an entry with an equal key is replaced, or kept when `replace` is false.
  void insert(Entry entry, size_t hash, bool replace = true) {
    if (size_t found = find(entry.key, hash); found != npos) {
      if (replace) entries_[found].entry.value = std::move(entry.value);
      return;
    }
    add(std::move(entry), hash);
  }
  void insert(Entry entry) {
    size_t hash = Hash()(entry.key);
    insert(std::move(entry), hash);
  }

  // Adds an entry whose key the map does not hold: the caller knows, so nothing is looked up.
  void add(Entry entry, size_t hash) {
    size_t holes = entries_.size() - size_;
    if (holes > 16 && holes > size_) compact();
    entries_.push_back(Stored{hash, std::move(entry)});
    ++size_;
    ++additions_;
  }

  // How many entries were ever added; a caller that saw no change here knows that a key absent
  // then is absent still.
  uint64_t additions() const { return additions_; }

  // Calls `f` with every entry, in order.
  template <class F>
  void for_each(F&& f) const {
    for (const Stored& stored : entries_) {
      if (stored.entry.key) f(stored.entry);
    }
  }

  // Removes every entry the predicate holds for; the others keep their order.
  template <class Predicate>
  void erase_if(Predicate predicate) {
    size_t before = size_;
    for (Stored& stored : entries_) {
      if (stored.entry.key && predicate(std::as_const(stored.entry))) {
        stored.entry = Entry{};
        --size_;
      }
    }
    if (size_ != before) compact();
  }

  // Drops every entry and keeps the storage.
  void clear() {
    if (entries_.empty()) return;
    reset();
  }

 private:
  struct Stored {
    size_t hash = 0;
    Entry entry;
  };

  // An index slot holds the low half of the entry's hash (to skip most other entries without
  // reading them, and to know the slot's home) and its position plus one; 0 marks a free slot.
  static uint64_t slot_value(size_t hash, size_t position) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(hash)) << 32) | (position + 1);
  }
  static uint32_t tag_of(uint64_t slot) { return static_cast<uint32_t>(slot >> 32); }
  static size_t position_of(uint64_t slot) { return static_cast<uint32_t>(slot) - 1; }

  size_t mask() const { return index_.size() - 1; }

  template <class Probe>
  static bool holds(const Stored& stored, const Probe& probe, size_t hash) {
    return stored.hash == hash && stored.entry.key && Equal()(stored.entry.key, probe);
  }

  // Empties the entries and the index, keeping the storage of both.
  void reset() {
    entries_.clear();
    if (indexed_ != 0) std::fill(index_.begin(), index_.end(), 0);
    size_ = 0;
    indexed_ = 0;
    stale_slots_ = 0;
    cursor_ = 0;
  }

  // Closes the holes, keeping the entries' order; the index is rebuilt by the next lookup that
  // needs it.
  void compact() {
    auto live =
        std::remove_if(entries_.begin(), entries_.end(), [](const Stored& stored) { return !stored.entry.key; });
    entries_.erase(live, entries_.end());
    if (indexed_ != 0) std::fill(index_.begin(), index_.end(), 0);
    indexed_ = 0;
    stale_slots_ = 0;
    cursor_ = 0;
  }

  // Indexes the entries added since the last time. The index (holes' slots counted) stays at
  // most three quarters full; when it would not, it is rebuilt at most half full, so that many
  // takes and additions pass before the next rebuild.
  void index_added() {
    if (indexed_ == entries_.size()) return;
    if ((size_ + stale_slots_) * 4 > index_.size() * 3) {
      size_t slots = index_.empty() ? 16 : index_.size();
      while (size_ * 2 > slots) slots *= 2;
      index_.assign(slots, 0);
      indexed_ = 0;
      stale_slots_ = 0;
    }
    for (size_t position = indexed_; position < entries_.size(); ++position) {
      if (!entries_[position].entry.key) continue;
      size_t hash = entries_[position].hash;
      size_t i = hash & mask();
      while (index_[i] != 0) i = (i + 1) & mask();
      index_[i] = slot_value(hash, position);
    }
    indexed_ = entries_.size();
  }

  std::vector<Stored> entries_;
  std::vector<uint64_t> index_;
  size_t size_ = 0;
  // Entries below this position are in the index; those after it were added since.
  size_t indexed_ = 0;
  // Index slots of entries taken since they were indexed.
  size_t stale_slots_ = 0;
  uint64_t additions_ = 0;
  // Where the next lookup looks first: after the entry the last one found.
  size_t cursor_ = 0;
};

}  // namespace brix
