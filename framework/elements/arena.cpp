#include "framework/elements/arena.h"

#include <algorithm>

#include "base/panic.h"

namespace brix {

namespace {
thread_local Arena* current_element_arena = nullptr;
}

void* AnyArenaRef::get() const {
  if (!*valid_) base::fatal("attempted to dereference an ArenaRef after its Arena was cleared");
  return value_;
}

Arena::Arena(size_t chunk_size) : chunk_size_(chunk_size), valid_(std::make_shared<bool>(true)) {}

void* Arena::allocate(size_t size, size_t align) {
  for (;; ++current_) {
    if (current_ == chunks_.size()) {
      // A value larger than a chunk gets a chunk of its own size.
      size_t chunk = std::max(chunk_size_, size + align);
      chunks_.push_back(Chunk{std::make_unique<std::byte[]>(chunk), chunk});
    }
    Chunk& chunk = chunks_[current_];
    uintptr_t base = reinterpret_cast<uintptr_t>(chunk.bytes.get());
    size_t offset = ((base + chunk.used + align - 1) & ~(align - 1)) - base;
    if (offset + size <= chunk.size) {
      chunk.used = offset + size;
      return chunk.bytes.get() + offset;
    }
  }
}

void Arena::clear() {
  *valid_ = false;
  valid_ = std::make_shared<bool>(true);
  std::vector<Drop> drops = std::move(drops_);
  drops_.clear();
  for (const Drop& drop : drops) drop.drop(drop.value);
  for (Chunk& chunk : chunks_) chunk.used = 0;
  current_ = 0;
}

ElementArenaScope::ElementArenaScope(Arena& arena) : previous_(current_element_arena) {
  current_element_arena = &arena;
}

ElementArenaScope::~ElementArenaScope() { current_element_arena = previous_; }

Arena* ElementArenaScope::current() { return current_element_arena; }

}  // namespace brix
