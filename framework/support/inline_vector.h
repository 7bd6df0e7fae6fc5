#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace brix {

// A growable array of movable values whose first N live inside the record itself: a frame
// builds thousands of short lists (the children of each element), most of them one or two
// long, and these take no heap memory. Past N every value moves to one heap block that grows
// by doubling.
template <class T, size_t N>
class InlineVector {
  static_assert(N > 0);

 public:
  InlineVector() = default;
  InlineVector(const T* first, const T* last) {
    reserve(static_cast<size_t>(last - first));
    for (; first != last; ++first) emplace_back(*first);
  }
  InlineVector(InlineVector&& other) noexcept { take(other); }
  InlineVector& operator=(InlineVector&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  InlineVector(const InlineVector& other) {
    reserve(other.size_);
    for (const T& value : other) emplace_back(value);
  }
  InlineVector& operator=(const InlineVector& other) {
    if (this != &other) *this = InlineVector(other);
    return *this;
  }
  ~InlineVector() { release(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity_) return emplace_back_grown(std::forward<Args>(args)...);
    T* value = std::construct_at(data_ + size_, std::forward<Args>(args)...);
    ++size_;
    return *value;
  }
  void push_back(T value) { emplace_back(std::move(value)); }
  void pop_back() { std::destroy_at(data_ + --size_); }
  // Keeps the block it grew: a list emptied to be filled again, as in every frame, takes no
  // new memory.
  void clear() {
    std::destroy(data_, data_ + size_);
    size_ = 0;
  }
  void reserve(size_t capacity) {
    if (capacity > capacity_) move_to(std::allocator<T>().allocate(capacity), capacity);
  }

 private:
  T* inline_values() { return std::launder(reinterpret_cast<T*>(inline_)); }
  bool on_heap() const { return data_ != reinterpret_cast<const T*>(inline_); }

  // The new value is made first, in the new block, so that arguments that refer to a value
  // of this list are read before it moves.
  template <class... Args>
  T& emplace_back_grown(Args&&... args) {
    const size_t capacity = 2 * capacity_;
    T* block = std::allocator<T>().allocate(capacity);
    T* value = std::construct_at(block + size_, std::forward<Args>(args)...);
    move_to(block, capacity);
    ++size_;
    return *value;
  }

  // Moves every value into `block`, of `capacity` places, and frees the block left.
  void move_to(T* block, size_t capacity) {
    for (size_t i = 0; i < size_; ++i) {
      std::construct_at(block + i, std::move(data_[i]));
      std::destroy_at(data_ + i);
    }
    if (on_heap()) std::allocator<T>().deallocate(data_, capacity_);
    data_ = block;
    capacity_ = capacity;
  }

  // Takes the other list's values (its block, or one by one from its inline room) and
  // leaves it empty.
  void take(InlineVector& other) {
    if (other.on_heap()) {
      data_ = std::exchange(other.data_, other.inline_values());
      capacity_ = std::exchange(other.capacity_, N);
    } else if constexpr (std::is_trivially_copyable_v<T>) {
      std::memcpy(inline_, other.inline_, sizeof inline_);  // the whole room: no loop
    } else {
      for (size_t i = 0; i < other.size_; ++i) {
        std::construct_at(data_ + i, std::move(other.data_[i]));
        std::destroy_at(other.data_ + i);
      }
    }
    size_ = std::exchange(other.size_, 0);
  }

  void release() {
    std::destroy(data_, data_ + size_);
    if (on_heap()) std::allocator<T>().deallocate(data_, capacity_);
    data_ = inline_values();
    capacity_ = N;
    size_ = 0;
  }

  alignas(T) std::byte inline_[N * sizeof(T)];
  T* data_ = inline_values();
  size_t size_ = 0;
  size_t capacity_ = N;
};

}  // namespace brix
