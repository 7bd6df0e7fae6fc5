#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace brix {

// A shared, immutable value counted without atomics, for data that never leaves the thread
// that made it (a window's prepared path geometry). Copies share the value; the last one
// frees it.
template <class T>
class Rc {
 public:
  Rc() = default;

  template <class... Args>
  static Rc make(Args&&... args) {
    std::allocator<Box> allocator;
    Box* box = allocator.allocate(1);
    try {
      std::construct_at(box, std::forward<Args>(args)...);
    } catch (...) {
      allocator.deallocate(box, 1);
      throw;
    }
    return Rc(box);
  }

  Rc(const Rc& other) : box_(other.box_) {
    if (box_) ++box_->count;
  }
  Rc(Rc&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
  Rc& operator=(const Rc& other) {
    Rc copy(other);
    std::swap(box_, copy.box_);
    return *this;
  }
  Rc& operator=(Rc&& other) noexcept {
    Rc taken(std::move(other));
    std::swap(box_, taken.box_);
    return *this;
  }
  ~Rc() { release(); }

  const T& operator*() const { return box_->value; }
  const T* operator->() const { return &box_->value; }
  const T* get() const { return box_ ? &box_->value : nullptr; }
  explicit operator bool() const { return box_ != nullptr; }
  size_t use_count() const { return box_ ? box_->count : 0; }
  void reset() { release(); }

  // For an owner that ends an Rc's count without reaching the Rc again: it keeps the
  // handle, later lets the Rc's storage go without destroying it, and gives the count back
  // with `release_handle`.
  void* handle() const { return box_; }
  static void release_handle(void* handle) { Rc ended(static_cast<Box*>(handle)); }

 private:
  struct Box {
    template <class... Args>
    explicit Box(Args&&... args) : value(std::forward<Args>(args)...) {}
    size_t count = 1;
    T value;
  };

  explicit Rc(Box* box) : box_(box) {}

  void release() {
    Box* box = std::exchange(box_, nullptr);
    if (box && --box->count == 0) {
      std::allocator<Box> allocator;
      std::destroy_at(box);
      allocator.deallocate(box, 1);
    }
  }

  Box* box_ = nullptr;
};

template <class T, class... Args>
Rc<T> make_rc(Args&&... args) {
  return Rc<T>::make(std::forward<Args>(args)...);
}

}  // namespace brix
