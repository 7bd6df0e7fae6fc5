#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace brix {

// A list that keeps its first element in place and moves to the heap only with a second: for
// records a frame makes by the thousand that nearly always hold one element. Unlike
// SmallVector it takes any movable type, leaves its room unwritten until an element is
// built there, and builds elements in place.
template <class T>
class OneInlineVector {
 public:
  OneInlineVector() noexcept {}
  OneInlineVector(const OneInlineVector& other) {
    for (const T& value : other) emplace_back(value);
  }
  OneInlineVector(OneInlineVector&& other) noexcept : more_(std::move(other.more_)) {
    other.more_.clear();
    if (other.has_first_) {
      std::construct_at(&first_, std::move(other.first_));
      has_first_ = true;
      other.drop_first();
    }
  }
  OneInlineVector& operator=(const OneInlineVector& other) {
    if (this != &other) *this = OneInlineVector(other);
    return *this;
  }
  OneInlineVector& operator=(OneInlineVector&& other) noexcept {
    if (this == &other) return *this;
    drop_first();
    more_ = std::move(other.more_);
    other.more_.clear();
    if (other.has_first_) {
      std::construct_at(&first_, std::move(other.first_));
      has_first_ = true;
      other.drop_first();
    }
    return *this;
  }
  ~OneInlineVector() { drop_first(); }

  size_t size() const { return has_first_ ? 1 : more_.size(); }
  bool empty() const { return size() == 0; }

  T* begin() { return has_first_ ? &first_ : more_.data(); }
  T* end() { return begin() + size(); }
  const T* begin() const { return has_first_ ? &first_ : more_.data(); }
  const T* end() const { return begin() + size(); }
  T& operator[](size_t i) { return begin()[i]; }
  const T& operator[](size_t i) const { return begin()[i]; }
  T& back() { return end()[-1]; }
  const T& back() const { return end()[-1]; }

  // Builds the new last element from the arguments (an aggregate's fields in order).
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (!has_first_ && more_.empty()) {
      std::construct_at(&first_, std::forward<Args>(args)...);
      has_first_ = true;
      return first_;
    }
    if (!has_first_) return more_.emplace_back(std::forward<Args>(args)...);
    // The arguments may refer to the element in place: build the new one before moving it.
    T value(std::forward<Args>(args)...);
    more_.reserve(2);
    more_.push_back(std::move(first_));
    drop_first();
    return more_.emplace_back(std::move(value));
  }
  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }

 private:
  void drop_first() {
    if (!has_first_) return;
    first_.~T();
    has_first_ = false;
  }

  union {
    T first_;  // the only element, while there is one
  };
  bool has_first_ = false;
  std::vector<T> more_;  // every element, once there are two
};

}  // namespace brix
