#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace brix {

// A value stored in an Arena, reachable until the arena is cleared. Reading it afterwards
// is a broken contract that ends the program.
class AnyArenaRef {
 public:
  AnyArenaRef(std::shared_ptr<const bool> valid, void* value) : valid_(std::move(valid)), value_(value) {}

  void* get() const;
  bool is_valid() const { return *valid_; }

 private:
  std::shared_ptr<const bool> valid_;
  void* value_;
};

template <class T>
class ArenaRef {
 public:
  explicit ArenaRef(AnyArenaRef any) : any_(std::move(any)) {}
  T& operator*() const { return *static_cast<T*>(any_.get()); }
  T* operator->() const { return static_cast<T*>(any_.get()); }
  const AnyArenaRef& erased() const& { return any_; }
  AnyArenaRef erased() && { return std::move(any_); }

 private:
  AnyArenaRef any_;
};

// Values bump-allocated in fixed-size chunks and dropped all at once, in allocation order,
// when the arena is cleared. Main thread only.
class Arena {
 public:
  explicit Arena(size_t chunk_size);
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() { clear(); }

  template <class T>
  ArenaRef<T> alloc(T value) {
    void* place = allocate(sizeof(T), alignof(T));
    T* stored = ::new (place) T(std::move(value));
    drops_.push_back({stored, [](void* p) { static_cast<T*>(p)->~T(); }});
    return ArenaRef<T>(AnyArenaRef(valid_, stored));
  }

  // Drops every value and invalidates every reference handed out; the chunks are kept.
  void clear();

  // A scope of code that still reads values of the arena: the arena must not be cleared
  // while one is open.
  class Scope {
   public:
    explicit Scope(Arena& arena) : arena_(&arena) { ++arena_->open_scopes_; }
    Scope(Scope&& other) noexcept : arena_(std::exchange(other.arena_, nullptr)) {}
    Scope& operator=(Scope&&) = delete;
    ~Scope() {
      if (arena_) --arena_->open_scopes_;
    }

   private:
    Arena* arena_;
  };
  Scope enter_scope() { return Scope(*this); }
  size_t open_scopes() const { return open_scopes_; }

 private:
  struct Chunk {
    std::unique_ptr<std::byte[]> bytes;
    size_t size;
    size_t used = 0;
  };
  struct Drop {
    void* value;
    void (*drop)(void*);
  };

  void* allocate(size_t size, size_t align);

  size_t chunk_size_;
  std::vector<Chunk> chunks_;
  size_t current_ = 0;
  std::vector<Drop> drops_;
  std::shared_ptr<bool> valid_;
  size_t open_scopes_ = 0;
};

// Names, on this thread, the element arena of the window that is drawing, for as long as
// it lives.
class ElementArenaScope {
 public:
  explicit ElementArenaScope(Arena& arena);
  ElementArenaScope(const ElementArenaScope&) = delete;
  ElementArenaScope& operator=(const ElementArenaScope&) = delete;
  ~ElementArenaScope();

  // The arena of the draw in progress on this thread, or null.
  static Arena* current();

 private:
  Arena* previous_;
};

}  // namespace brix
