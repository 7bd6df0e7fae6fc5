#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace flexbox {

// A growing array whose elements never move: it grows by adding blocks, each twice the size
// of the one before, instead of copying everything into a larger buffer. A tree of large
// nodes built from a small start would otherwise move every node about log2(n) times.
template <class T>
class StableSlots {
 public:
  static constexpr size_t kFirstBlock = 16;

  explicit StableSlots(size_t capacity = kFirstBlock) {
    for (size_t block = 0; block < kBlocks && capacity > block_start(block); ++block) blocks_[block].reserve(block_size(block));
  }

  size_t size() const { return size_; }

  T& operator[](size_t index) {
    Place place = place_of(index);
    return blocks_[place.block][place.offset];
  }
  const T& operator[](size_t index) const {
    Place place = place_of(index);
    return blocks_[place.block][place.offset];
  }

  T& emplace_back() {
    size_t last = place_of(size_).block;
    std::vector<T>& block = blocks_[last];
    if (block.capacity() == 0) block.reserve(block_size(last));
    ++size_;
    return block.emplace_back();
  }

 private:
  static constexpr unsigned kFirstBits = std::countr_zero(kFirstBlock);
  // Enough blocks for every 32-bit index.
  static constexpr size_t kBlocks = 33 - kFirstBits;

  struct Place {
    size_t block;
    size_t offset;
  };
  static size_t block_size(size_t block) { return kFirstBlock << block; }
  static size_t block_start(size_t block) { return block_size(block) - kFirstBlock; }
  // Block b holds the indices from 16 * (2^b - 1) on: shifted by the first block's size, an
  // index's highest bit names its block.
  static Place place_of(size_t index) {
    size_t shifted = index + kFirstBlock;
    size_t block = static_cast<size_t>(std::bit_width(shifted)) - 1 - kFirstBits;
    return {block, shifted - (kFirstBlock << block)};
  }

  // Reserved to their block's size before the first element goes in, so never reallocated.
  std::array<std::vector<T>, kBlocks> blocks_;
  size_t size_ = 0;
};

}  // namespace flexbox
