#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace brix {

// A hash table of entries that remembers which frame last used each one: the current frame's
// entries and the older ones share one table, so finding what the previous frame used and
// taking it into the current frame marks the entry in place instead of moving it between
// tables. Open addressing with linear probing; each 32-byte slot holds the entry's hash, the
// frame that last used it, the owned key and the value, so a probe reads one run of slots and
// a hit loads the key only to compare it. The caller computes hashes; `Equal` compares a
// stored key with any key form a lookup takes.
template <class Key, class Value, class Equal>
class FrameTable {
 public:
  static constexpr size_t npos = SIZE_MAX;

  FrameTable() = default;
  // Frames are numbered from `first_frame` on.
  explicit FrameTable(uint32_t first_frame) : frame_(first_frame) {}
  ~FrameTable() { clear(); }
  FrameTable(const FrameTable&) = delete;
  FrameTable& operator=(const FrameTable&) = delete;

  size_t size() const { return size_; }
  size_t current_size() const { return current_; }
  size_t previous_size() const { return size_ - current_; }

  // The slot of the entry whose key equals `probe`, or npos. When the home slot holds an entry
  // of this hash, its key and value start loading together before the comparison needs them.
  template <class Probe>
  size_t find(const Probe& probe, uint64_t full_hash) const {
    if (size_ == 0) return npos;
    uint32_t hash = static_cast<uint32_t>(full_hash);
    size_t i = hash & mask();
    if (slots_[i].key && slots_[i].hash == hash) prefetch(slots_[i]);
    for (; slots_[i].key; i = (i + 1) & mask()) {
      if (slots_[i].hash == hash && Equal()(*slots_[i].key, probe)) return i;
    }
    return npos;
  }

  // Whether the slot holds this very key: a slot remembered from an earlier frame may have
  // passed its entry on since.
  bool holds(size_t slot, const Key* key) const { return slot < slots_.size() && slots_[slot].key.get() == key; }
  // Starts loading a slot that a lookup is expected to read soon.
  void prefetch_slot(size_t slot) const {
    if (slot < slots_.size()) __builtin_prefetch(&slots_[slot]);
  }
  // Starts loading what the value in the slot points to, when the slot holds this key.
  void prefetch_value(size_t slot, const Key* key) const {
    if (holds(slot, key)) prefetch_pointee(slots_[slot].value);
  }

  // Starts loading a key, which may straddle two cache lines.
  static void prefetch_key(const Key* key) {
    __builtin_prefetch(key);
    __builtin_prefetch(reinterpret_cast<const char*>(key) + sizeof(Key) - 1);
  }

  const Key& key(size_t slot) const { return *slots_[slot].key; }
  const Value& value(size_t slot) const { return slots_[slot].value; }
  bool is_current(size_t slot) const { return slots_[slot].frame == frame_; }
  // The entry becomes one the current frame used.
  void mark_current(size_t slot) {
    if (slots_[slot].frame == frame_) return;
    slots_[slot].frame = frame_;
    ++current_;
  }

  // Adds an entry the current frame used and answers its slot. No entry may have an equal key.
  size_t insert(std::unique_ptr<Key> key, Value value, uint64_t full_hash) {
    if ((size_ + 1) * 4 > slots_.size() * 3) grow();
    uint32_t hash = static_cast<uint32_t>(full_hash);
    size_t i = hash & mask();
    while (slots_[i].key) i = (i + 1) & mask();
    slots_[i] = Slot{hash, frame_, std::move(key), std::move(value)};
    ++size_;
    ++current_;
    return i;
  }

  // Removes, in place, every entry the current frame did not use that the predicate holds for
  // (given the value). A removal may shift a later entry into the slot just checked, so that
  // slot is checked again; entries that wrap around from the table's start may be checked
  // twice, which the predicate allows.
  template <class Predicate>
  void erase_previous_if(Predicate predicate) {
    if (previous_size() == 0) return;
    for (size_t i = 0; i < slots_.size(); ++i) {
      while (slots_[i].key && slots_[i].frame != frame_ && predicate(std::as_const(slots_[i].value))) erase(i);
    }
  }

  // Ends the frame: every entry becomes one an earlier frame used.
  void next_frame() {
    current_ = 0;
    if (++frame_ != 0) return;
    // The numbers ran out: the stamps start over, all of them older than the new frame.
    for (Slot& slot : slots_) slot.frame = 0;
    frame_ = 1;
  }

  // Drops every entry and keeps the storage.
  void clear() {
    if (size_ == 0) return;
    for (Slot& slot : slots_) {
      if (slot.key) slot = Slot{};
    }
    size_ = 0;
    current_ = 0;
  }

 private:
  struct alignas(32) Slot {
    uint32_t hash = 0;
    uint32_t frame = 0;
    std::unique_ptr<Key> key;  // null marks a free slot
    Value value{};
  };

  static void prefetch_pointee(const Value& value) {
    if constexpr (requires { value.get(); }) __builtin_prefetch(value.get());
  }
  static void prefetch(const Slot& slot) {
    prefetch_key(slot.key.get());
    prefetch_pointee(slot.value);
  }

  size_t mask() const { return slots_.size() - 1; }

  // Empties the slot; later slots of the probe run move back into the hole when their home
  // allows it.
  void erase(size_t hole) {
    slots_[hole] = Slot{};
    --size_;
    for (size_t next = (hole + 1) & mask(); slots_[next].key; next = (next + 1) & mask()) {
      size_t home = slots_[next].hash & mask();
      bool may_move = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
      if (!may_move) continue;
      slots_[hole] = std::exchange(slots_[next], Slot{});
      hole = next;
    }
  }

  void grow() {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots_.empty() ? 16 : slots_.size() * 2));
    for (Slot& slot : old) {
      if (!slot.key) continue;
      size_t i = slot.hash & mask();
      while (slots_[i].key) i = (i + 1) & mask();
      slots_[i] = std::move(slot);
    }
  }

  std::vector<Slot> slots_;
  size_t size_ = 0;
  size_t current_ = 0;
  uint32_t frame_ = 1;
};

}  // namespace brix
