#include "framework/window/invalidator_arena.h"

#include <cstddef>
#include <mutex>
#include <new>
#include <utility>

#include "base/no_destructor.h"
#include "base/poison.h"

namespace brix::invalidator_arena {
namespace {

// Blocks come from chunks that stay for the life of the process, so a record that outlives
// its App (or the static destructors) still has its storage; a freed block is reused first.
// Blocks nobody holds are poisoned, so that a record used after its last owner let it go is
// reported as a use after free would be.
class Arena {
 public:
  void* take() {
    std::lock_guard lock(mutex_);
    if (free_ != nullptr) {
      base::unpoison_memory(free_, kBlockSize);
      return std::exchange(free_, free_->next);
    }
    if (unused_ == 0) {
      next_unused_ = static_cast<std::byte*>(::operator new (kChunkBytes, std::align_val_t{kBlockSize}));
      unused_ = kChunkBlocks;
      base::poison_memory(next_unused_, kChunkBytes);
    }
    --unused_;
    base::unpoison_memory(next_unused_, kBlockSize);
    return std::exchange(next_unused_, next_unused_ + kBlockSize);
  }

  void give_back(void* block) {
    std::lock_guard lock(mutex_);
    free_ = new (block) FreeBlock{free_};
    base::poison_memory(block, kBlockSize);
  }

 private:
  static constexpr size_t kChunkBlocks = 64;
  static constexpr size_t kChunkBytes = kChunkBlocks * kBlockSize;
  struct FreeBlock {
    FreeBlock* next;
  };

  std::mutex mutex_;
  FreeBlock* free_ = nullptr;
  std::byte* next_unused_ = nullptr;
  size_t unused_ = 0;
};

Arena& arena() {
  static base::NoDestructor<Arena> arena;
  return *arena;
}

}  // namespace

void* take_block() { return arena().take(); }

void give_back_block(void* block) { arena().give_back(block); }

}  // namespace brix::invalidator_arena
