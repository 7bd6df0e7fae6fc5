/*
 * Hands out memory from equally sized chunks, runs the registered drops on a clear and then uses
 * the same chunks again. Per thread it also tracks the arena that elements are built in: an
 * ElementArenaScope makes one current, puts the previous one back when it closes, and holds off
 * clear_unless_scoped meanwhile. Leaving through exit() yields an ArenaClearNeeded, whose clear()
 * asks for the clear once the scope is closed. Each clear installs a new validity record, which
 * separates one generation of values from the next.
 */
#include "framework/support/arena.h"

#include <bit>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "base/log.h"

namespace brix {

namespace {

constexpr char kArenaLog[] = "brix::arena";

thread_local Arena* current_element_arena = nullptr;

// The arena for elements built on a thread while no element arena is current. Its slot is
// marked before the arena goes, so that a clean-up allocating during thread exit is caught
// instead of touching a destroyed value.
thread_local bool fallback_arena_destroyed = false;

struct FallbackArena {
  std::optional<Arena> arena;
  ~FallbackArena() {
    fallback_arena_destroyed = true;
    arena.reset();
  }
};
thread_local FallbackArena fallback_arena;

// The caller owns the raw pointer and gives it up through detail::release, as clear() and the
// destructor do.
detail::ArenaValidity* new_validity() {
  return std::make_unique<detail::ArenaValidity>(detail::ArenaValidity{1, true}).release();
}

}  // namespace

namespace detail {

void fail_cleared_arena_ref() { base::fatal("attempted to dereference an ArenaRef after its Arena was cleared"); }

Arena& element_arena_for_thread() {
  if (Arena* arena = current_element_arena) return *arena;
  // Has to come before fallback_arena is touched. The flag is a plain bool with no destructor, so
  // it can still be read after that object is gone.
  if (fallback_arena_destroyed) base::fatal("cannot access a Thread Local Storage value during or after destruction");
  if (!fallback_arena.arena) fallback_arena.arena.emplace(kElementArenaChunkSize);
  return *fallback_arena.arena;
}

}  // namespace detail

Arena::Arena(size_t chunk_size) : valid_(new_validity()), chunk_size_(chunk_size) {
  if (chunk_size == 0) base::fatal("Arena chunk_size must be greater than zero");
  add_chunk();
}

Arena::~Arena() {
  // Drops run while the chunks still exist. This also replaces the validity record, so the release
  // below gives up the new one, not the one just marked invalid.
  clear();
  detail::release(valid_);
}

void Arena::add_chunk() {
  // The bytes are left uninitialised. Growing chunks_ moves only the owning pointers, so addresses
  // already handed out stay good.
  auto bytes = std::make_unique_for_overwrite<std::byte[]>(chunk_size_);
  uintptr_t start = reinterpret_cast<uintptr_t>(bytes.get());
  chunks_.push_back(Chunk{std::move(bytes), start, start + chunk_size_, start});
}

void* Arena::grow(size_t align, size_t size) {
  if (!std::has_single_bit(align)) base::fatal(fmt::format("arena alignment {} is not a power of two", align));
  // What is left of the current chunk stays unused until the next clear. Chunks kept from earlier
  // generations are taken before a new one is added.
  ++current_chunk_;
  if (current_chunk_ == chunks_.size()) {
    add_chunk();
    LOG_TRACE(kArenaLog, "increased element arena capacity to {}kb", chunks_.size() * chunk_size_ / 1024);
  }
  Chunk& chunk = chunks_[current_chunk_];
  // Rounds up to the alignment, which works only for powers of two: next = 13 with align 8 gives
  // 20 & ~7 = 16.
  uintptr_t aligned = (chunk.next + align - 1) & ~(uintptr_t{align} - 1);
  // The first test catches wrap-around in the rounding. Comparing size with the space left,
  // instead of adding it, cannot overflow. No chunk is ever made larger for a big request, so one
  // that does not fit a fresh chunk is fatal.
  if (aligned < chunk.next || aligned > chunk.end || size > chunk.end - aligned) {
    base::fatal(fmt::format("Arena chunk_size of {} is too small to allocate {} bytes", chunk_size_, size));
  }
  chunk.next = aligned + size;
  return reinterpret_cast<void*>(aligned);
}

void Arena::clear() {
  // References die first, so that a clean-up reading a value of this generation is caught.
  valid_->valid = false;
  detail::release(std::exchange(valid_, new_validity()));
  // Moved out first, because a drop that allocates may append to drops_ while this loop runs.
  std::vector<Drop> drops = std::move(drops_);
  drops_ = {};
  for (const Drop& drop : drops) drop.drop(drop.value);
  // Keep the list's storage for the next generation unless a clean-up allocated meanwhile.
  if (drops_.empty()) {
    drops.clear();
    drops_ = std::move(drops);
  }
  // Only after the drops, whose values live in this memory. Chunks past the current one were not
  // used in this generation and need no rewinding. Nothing is freed, so capacity stays at its
  // peak.
  for (size_t i = 0; i <= current_chunk_ && i < chunks_.size(); ++i) chunks_[i].next = chunks_[i].start;
  current_chunk_ = 0;
}

void Arena::clear_unless_scoped() {
  if (scope_depth_ > 0) {
    // The request is not remembered: ending the last scope does not clear, so it has to be made
    // again.
    LOG_DEBUG(kArenaLog, "deferring arena clear; {} enclosing scope(s) still active", scope_depth_);
    return;
  }
  clear();
}

size_t Arena::end_scope() {
  if (scope_depth_ == 0) base::fatal("Arena::end_scope called without a matching begin_scope");
  return --scope_depth_;
}

void Arena::begin_write() {
  if (writing_) base::fatal("already borrowed");
  writing_ = true;
}

// previous_ is read before the body replaces the current arena, so nested scopes form a stack and
// must close in reverse order.
ElementArenaScope::ElementArenaScope(Arena& arena) : arena_(&arena), previous_(current_element_arena) {
  if (arena.is_writing()) base::fatal("already borrowed");
  arena.begin_scope();
  current_element_arena = &arena;
}

void ElementArenaScope::close() {
  current_element_arena = previous_;
  // The null left in arena_ tells the destructor that the scope is already closed.
  std::exchange(arena_, nullptr)->end_scope();
}

ElementArenaScope::~ElementArenaScope() {
  if (!arena_) return;
  close();
  if (!exited_) {
    LOG_ERROR("brix::window",
              "ElementArenaScope dropped without calling exit(); the arena clear for this draw was never requested");
  }
}

// Closes the scope but clears nothing itself. With two nested scopes on one arena, the inner
// token's clear() finds a depth of 1 and is deferred; the outer one's finds 0 and clears.
ArenaClearNeeded ElementArenaScope::exit(Arena& arena) && {
  if (&arena != arena_) base::fatal("ElementArenaScope::exit called with a different arena than was entered");
  exited_ = true;
  close();
  return ArenaClearNeeded(&arena);
}

void ArenaClearNeeded::clear(Arena& arena) const {
  if (&arena != arena_) base::fatal("ArenaClearNeeded::clear called with a different App than the draw ran against");
  arena.clear_unless_scoped();
}

Arena* ElementArenaScope::current() { return current_element_arena; }

void clear_fallback_element_arena() {
  // The flag is tested first, so a destroyed fallback arena is not read. An arena that was never
  // needed is not created just to be cleared.
  if (fallback_arena_destroyed || !fallback_arena.arena) return;
  fallback_arena.arena->clear_unless_scoped();
}

}  // namespace brix
