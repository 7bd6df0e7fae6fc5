#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/panic.h"

namespace brix {

namespace detail {

// Says whether the values of one arena generation still live. Shared by the arena and every
// reference of that generation, with a plain count: arenas and their references stay on one
// thread.
struct ArenaValidity {
  uint32_t count;
  bool valid;
};

inline ArenaValidity* retain(ArenaValidity* cell) {
  if (cell) ++cell->count;
  return cell;
}

inline void release(ArenaValidity* cell) {
  if (cell && --cell->count == 0) std::default_delete<ArenaValidity>()(cell);
}

[[noreturn]] void fail_cleared_arena_ref();

}  // namespace detail

// A reference to a value in an Arena. Reading it after the arena was cleared is a broken
// contract that ends the program. A reference without a validity cell wraps a value that
// lives outside any arena and can always be read; its creator owns the value. References
// never own or drop their value: the arena's clear does.
template <class T>
class ArenaRef {
 public:
  ArenaRef(T* value, detail::ArenaValidity* valid) : valid_(detail::retain(valid)), value_(value) {}
  // A value outside any arena.
  static ArenaRef unchecked(T* value) { return ArenaRef(value, nullptr); }

  ArenaRef(const ArenaRef& other) : valid_(detail::retain(other.valid_)), value_(other.value_) {}
  ArenaRef(ArenaRef&& other) noexcept
      : valid_(std::exchange(other.valid_, nullptr)), value_(std::exchange(other.value_, nullptr)) {}
  ArenaRef& operator=(ArenaRef other) noexcept {
    std::swap(valid_, other.valid_);
    std::swap(value_, other.value_);
    return *this;
  }
  ~ArenaRef() { detail::release(valid_); }

  T* get() const {
    if (valid_ && !valid_->valid) detail::fail_cleared_arena_ref();
    return value_;
  }
  template <class U = T>
  requires(!std::is_void_v<U>) U& operator*() const { return *get(); }
  T* operator->() const { return get(); }

  bool is_valid() const { return !valid_ || valid_->valid; }

  // The same value seen as another type (a base, or an erased view); the view shares this
  // reference's validity. Making it reads the value, which checks it.
  template <class U>
  ArenaRef<U> cast() const {
    return ArenaRef<U>(static_cast<U*>(get()), valid_);
  }

 private:
  template <class>
  friend class ArenaRef;
  detail::ArenaValidity* valid_;
  T* value_;
};

using AnyArenaRef = ArenaRef<void>;

// Values bump-allocated in fixed-size chunks and cleaned up all at once, in allocation order,
// when the arena is cleared; the chunks are kept for the next generation of values. One
// thread uses an arena.
class Arena {
 public:
  explicit Arena(size_t chunk_size);
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  template <class T>
  ArenaRef<T> alloc(T value) {
    return emplace<T>(std::move(value));
  }
  // Builds the value in its place.
  template <class T, class... Args>
  ArenaRef<T> emplace(Args&&... args) {
    void* place = bump(sizeof(T), alignof(T));
    T* stored = ::new (place) T(std::forward<Args>(args)...);
    drops_.push_back({stored, std::is_trivially_destructible_v<T> ? &drop_nothing : &drop_value<T>});
    return ArenaRef<T>(stored, valid_);
  }

  // Cleans up every value and invalidates every reference handed out since the last clear.
  void clear();
  // Clears unless a scope is open; a skipped clear leaves everything as it was.
  void clear_unless_scoped();

  void begin_scope() { ++scope_depth_; }
  // Returns the remaining depth.
  size_t end_scope();
  size_t scope_depth() const { return scope_depth_; }

  // Closes its scope when it goes.
  class Scope {
   public:
    explicit Scope(Arena& arena) : arena_(&arena) { arena_->begin_scope(); }
    Scope(Scope&& other) noexcept : arena_(std::exchange(other.arena_, nullptr)) {}
    Scope& operator=(Scope&&) = delete;
    ~Scope() {
      if (arena_) arena_->end_scope();
    }

   private:
    Arena* arena_;
  };
  Scope enter_scope() { return Scope(*this); }

  // The slow path of an allocation that does not fit the current chunk: moves to the next
  // chunk, adding one when every chunk is in use. Returns where the value goes.
  void* grow(size_t align, size_t size);

  // Allocations take the arena for writing; the mark catches an allocation made from inside
  // another one and an arena scope opened while one runs.
  void begin_write();
  void end_write() { writing_ = false; }
  bool is_writing() const { return writing_; }

  size_t chunk_count() const { return chunks_.size(); }

 private:
  struct Chunk {
    std::unique_ptr<std::byte[]> bytes;
    uintptr_t start;
    uintptr_t end;
    uintptr_t next;
  };
  struct Drop {
    void* value;
    void (*drop)(void*);
  };

  static void drop_nothing(void*) {}
  template <class T>
  static void drop_value(void* value) {
    static_cast<T*>(value)->~T();
  }

  // The fast path: a pointer bump in the current chunk.
  void* bump(size_t size, size_t align) {
    Chunk& chunk = chunks_[current_chunk_];
    uintptr_t aligned = (chunk.next + align - 1) & ~(uintptr_t{align} - 1);
    if (aligned >= chunk.next && aligned <= chunk.end && size <= chunk.end - aligned) {
      chunk.next = aligned + size;
      return reinterpret_cast<void*>(aligned);
    }
    return grow(align, size);
  }

  void add_chunk();

  std::vector<Chunk> chunks_;
  std::vector<Drop> drops_;
  detail::ArenaValidity* valid_;
  size_t chunk_size_;
  size_t current_chunk_ = 0;
  size_t scope_depth_ = 0;
  bool writing_ = false;
};

// What a draw leaves its caller: the elements of the frame stay alive until the frame is
// presented, then this clears the arena the draw ran against.
class [[nodiscard]] ArenaClearNeeded {
 public:
  // Clears the arena unless scopes are still open on it (an outer draw clears it later).
  // Ends the program when `arena` is not the arena the draw ran against.
  void clear(Arena& arena) const;

 private:
  friend class ElementArenaScope;
  explicit ArenaClearNeeded(const Arena* arena) : arena_(arena) {}
  const Arena* arena_;
};

// Makes an arena the thread's element arena for as long as it lives, with a scope open on
// it: the arena of the window that draws or dispatches input.
class ElementArenaScope {
 public:
  explicit ElementArenaScope(Arena& arena);
  ElementArenaScope(const ElementArenaScope&) = delete;
  ElementArenaScope& operator=(const ElementArenaScope&) = delete;
  // Logs an error when a draw's scope goes without exit(): nobody will clear its arena.
  ~ElementArenaScope();

  // Closes the scope of a draw and answers the clear its caller owes once it presented.
  // Ends the program when `arena` is not the arena entered.
  ArenaClearNeeded exit(Arena& arena) &&;

  // The element arena of an open scope on this thread, or null.
  static Arena* current();

 private:
  void close();

  Arena* arena_;
  Arena* previous_;
  bool exited_ = false;
};

// Element arenas are created with chunks of 1 MiB.
inline constexpr size_t kElementArenaChunkSize = 0x100000;

namespace detail {
// The arena element values go to on this thread: the current element arena, else the
// thread's fallback arena (created on first use).
Arena& element_arena_for_thread();
}  // namespace detail

// Moves a value into this thread's element arena (see detail::element_arena_for_thread).
template <class T, class... Args>
ArenaRef<T> emplace_in_element_arena(Args&&... args) {
  Arena& arena = detail::element_arena_for_thread();
  arena.begin_write();
  ArenaRef<T> stored = arena.emplace<T>(std::forward<Args>(args)...);
  arena.end_write();
  return stored;
}
template <class T>
ArenaRef<T> alloc_in_element_arena(T value) {
  return emplace_in_element_arena<T>(std::move(value));
}

// Clears this thread's fallback arena unless a scope is open on it. The App calls it at the
// end of each outermost update, so elements built outside any draw do not pile up for the
// life of the thread.
void clear_fallback_element_arena();

}  // namespace brix
