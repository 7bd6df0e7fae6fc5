#pragma once

#include <cstddef>
#include <new>

namespace brix {

// Every window's invalidator record lies in one arena, side by side in blocks of two cache
// lines: a change that many windows read walks neighbouring memory, one block per window,
// instead of one far allocation each. Blocks are taken and given back under a lock, when
// windows open and their records go; marking a window takes no lock.
namespace invalidator_arena {

inline constexpr size_t kBlockSize = 128;

void* take_block();
void give_back_block(void* block);

// Hands the arena's blocks to std::allocate_shared, which asks for one record with its count.
template <class T>
struct Allocator {
  using value_type = T;

  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) {}

  T* allocate(size_t n) {
    static_assert(sizeof(T) <= kBlockSize && alignof(T) <= kBlockSize, "an invalidator record outgrew its block");
    if (n != 1) throw std::bad_array_new_length();
    return static_cast<T*>(take_block());
  }
  void deallocate(T* record, size_t) { give_back_block(record); }

  template <class U>
  bool operator==(const Allocator<U>&) const {
    return true;
  }
};

}  // namespace invalidator_arena
}  // namespace brix
