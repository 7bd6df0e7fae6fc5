#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "framework/support/type_id.h"

namespace brix {

// An owned value of any type that knows its type: entity values and the outputs of
// type-erased tasks.
class AnyBox {
 public:
  AnyBox() = default;

  template <class T, class... Args>
  static AnyBox make(Args&&... args) {
    AnyBox box;
    box.type_ = TypeId::of<T>();
    box.value_ = Holder(std::make_unique<T>(std::forward<Args>(args)...).release(), &destroy<T>);
    return box;
  }

  TypeId type_id() const { return type_; }
  explicit operator bool() const { return value_ != nullptr; }

  // The value when it is a T, else null.
  template <class T>
  T* get() {
    return type_ == TypeId::of<T>() ? static_cast<T*>(value_.get()) : nullptr;
  }
  template <class T>
  const T* get() const {
    return type_ == TypeId::of<T>() ? static_cast<const T*>(value_.get()) : nullptr;
  }

  // Moves the value out when it is a T; the box is empty afterwards either way.
  template <class T>
  std::optional<T> take() && {
    AnyBox owned = std::move(*this);
    T* value = owned.get<T>();
    if (value == nullptr) return std::nullopt;
    return std::optional<T>(std::move(*value));
  }

 private:
  using Deleter = void (*)(void*);
  using Holder = std::unique_ptr<void, Deleter>;

  template <class T>
  static void destroy(void* value) {
    std::unique_ptr<T> owned(static_cast<T*>(value));
  }
  static void destroy_nothing(void*) {}

  TypeId type_;
  Holder value_{nullptr, &destroy_nothing};
};

}  // namespace brix
