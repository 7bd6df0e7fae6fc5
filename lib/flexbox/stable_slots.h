#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace flexbox {

// A growing array whose elements never move: it grows by adding blocks of a fixed size
// instead of copying everything into a larger buffer. A tree of large nodes built from a
// small start would otherwise move every node about log2(n) times. Fixed blocks keep an
// index's way to its element a shift and a mask, which layout pays on every node it visits.
template <class T>
class StableSlots {
 public:
  static constexpr unsigned kBlockBits = 8;
  static constexpr size_t kBlockSize = size_t{1} << kBlockBits;

  explicit StableSlots(size_t capacity = kBlockSize) { blocks_.reserve((capacity + kBlockSize - 1) / kBlockSize); }

  size_t size() const { return size_; }

  T& operator[](size_t index) { return blocks_[index >> kBlockBits][index & (kBlockSize - 1)]; }
  const T& operator[](size_t index) const { return blocks_[index >> kBlockBits][index & (kBlockSize - 1)]; }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    if ((size_ & (kBlockSize - 1)) == 0) blocks_.emplace_back().reserve(kBlockSize);
    ++size_;
    return blocks_.back().emplace_back(std::forward<Args>(args)...);
  }

 private:
  // Each block is reserved to kBlockSize before its first element goes in, so never
  // reallocated; only the small list of blocks grows.
  std::vector<std::vector<T>> blocks_;
  size_t size_ = 0;
};

}  // namespace flexbox
