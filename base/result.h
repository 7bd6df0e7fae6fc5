#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/error.h"

namespace base {

// A value or the Error that kept it from being made.
template <class T>
class [[nodiscard]] Result {
 public:
  using value_type = T;

  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}
  template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, Error> &&
             !std::is_same_v<std::remove_cvref_t<U>, Result>)
  Result(U&& value) : data_(std::in_place_index<0>, T(std::forward<U>(value))) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& { return std::get<1>(data_); }
  Error&& error() && { return std::get<1>(std::move(data_)); }

  T value_or(T fallback) && { return ok() ? std::move(*this).value() : std::move(fallback); }

  // Adds a context message to the error, if there is one.
  Result&& context(std::string message) && {
    if (!ok()) std::get<1>(data_).context(std::move(message));
    return std::move(*this);
  }

  T take() && { return std::move(*this).value(); }

 private:
  std::variant<T, Error> data_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  using value_type = void;

  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }

  const Error& error() const& { return *error_; }
  Error&& error() && { return std::move(*error_); }

  Result&& context(std::string message) && {
    if (error_) error_->context(std::move(message));
    return std::move(*this);
  }

  void take() && {}

 private:
  std::optional<Error> error_;
};

}  // namespace base

// Evaluates a Result; on error returns it from the enclosing function, else yields its value.
#define TRY(expr)                                                  \
  ({                                                               \
    auto&& try_result_ = (expr);                                   \
    if (!try_result_.ok()) return std::move(try_result_).error();  \
    std::move(try_result_).take();                                 \
  })

// As TRY, wrapping the error in one more context message first.
#define TRY_CONTEXT(expr, message)                                                      \
  ({                                                                                    \
    auto&& try_result_ = (expr);                                                        \
    if (!try_result_.ok()) return std::move(try_result_).error().context(message);      \
    std::move(try_result_).take();                                                      \
  })

// As TRY, for coroutines: co_returns the error. g++ 12 cannot compile a co_await inside the
// macro: await into a local first, then CO_TRY(std::move(local)).
#define CO_TRY(expr)                                                  \
  ({                                                                  \
    auto&& try_result_ = (expr);                                      \
    if (!try_result_.ok()) co_return std::move(try_result_).error();  \
    std::move(try_result_).take();                                    \
  })

// As TRY_CONTEXT, for coroutines.
#define CO_TRY_CONTEXT(expr, message)                                                     \
  ({                                                                                      \
    auto&& try_result_ = (expr);                                                          \
    if (!try_result_.ok()) co_return std::move(try_result_).error().context(message);     \
    std::move(try_result_).take();                                                        \
  })
