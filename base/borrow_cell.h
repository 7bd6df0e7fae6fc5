#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "base/panic.h"

namespace base {

// A value with borrow checking at run time: any number of shared borrows or one mutable
// borrow at a time. Borrowing against the rule is a broken contract and ends the program.
// Not thread-safe: one thread owns the cell.
template <class T>
class BorrowCell {
 public:
  class Ref {
   public:
    Ref(Ref&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref& operator=(Ref&&) = delete;
    ~Ref() {
      if (cell_) --cell_->shared_;
    }
    const T& operator*() const { return cell_->value_; }
    const T* operator->() const { return &cell_->value_; }

   private:
    friend class BorrowCell;
    explicit Ref(const BorrowCell* cell) : cell_(cell) { ++cell_->shared_; }
    const BorrowCell* cell_;
  };

  class RefMut {
   public:
    RefMut(RefMut&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    RefMut(const RefMut&) = delete;
    RefMut& operator=(const RefMut&) = delete;
    RefMut& operator=(RefMut&&) = delete;
    ~RefMut() {
      if (cell_) cell_->exclusive_ = false;
    }
    T& operator*() const { return cell_->value_; }
    T* operator->() const { return &cell_->value_; }

   private:
    friend class BorrowCell;
    explicit RefMut(BorrowCell* cell) : cell_(cell) { cell_->exclusive_ = true; }
    BorrowCell* cell_;
  };

  BorrowCell() = default;
  explicit BorrowCell(T value) : value_(std::move(value)) {}
  BorrowCell(const BorrowCell&) = delete;
  BorrowCell& operator=(const BorrowCell&) = delete;

  Ref borrow() const {
    if (exclusive_) fatal("already mutably borrowed");
    return Ref(this);
  }

  RefMut borrow_mut() {
    if (exclusive_ || shared_ > 0) fatal("already borrowed");
    return RefMut(this);
  }

  std::optional<Ref> try_borrow() const {
    if (exclusive_) return std::nullopt;
    return Ref(this);
  }

  std::optional<RefMut> try_borrow_mut() {
    if (exclusive_ || shared_ > 0) return std::nullopt;
    return RefMut(this);
  }

 private:
  T value_{};
  mutable uint32_t shared_ = 0;
  bool exclusive_ = false;
};

}  // namespace base
