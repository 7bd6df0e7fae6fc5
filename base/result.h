#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/error.h"
#include "base/source_location.h"

namespace base {

namespace result_detail {
// Ends the program: value() was taken from a Result that holds `error`.
[[noreturn]] void value_of_error(const Error& error, SourceLocation location);
// Ends the program: error() was taken from a Result that holds a value.
[[noreturn]] void error_of_value(SourceLocation location);
}  // namespace result_detail

// A value or the Error that kept it from being made. Taking the side a Result does not hold
// ends the program with a message that names the call and, for value(), the error.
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

  T& value(SourceLocation at = SourceLocation::current()) & {
    check_value(at);
    return *std::get_if<0>(&data_);
  }
  const T& value(SourceLocation at = SourceLocation::current()) const& {
    check_value(at);
    return *std::get_if<0>(&data_);
  }
  T&& value(SourceLocation at = SourceLocation::current()) && {
    check_value(at);
    return std::move(*std::get_if<0>(&data_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error(SourceLocation at = SourceLocation::current()) const& {
    if (ok()) [[unlikely]] result_detail::error_of_value(at);
    return *std::get_if<1>(&data_);
  }
  Error&& error(SourceLocation at = SourceLocation::current()) && {
    if (ok()) [[unlikely]] result_detail::error_of_value(at);
    return std::move(*std::get_if<1>(&data_));
  }

  T value_or(T fallback) && { return ok() ? std::move(*std::get_if<0>(&data_)) : std::move(fallback); }

  // Adds a context message to the error, if there is one. Returns the result itself, so that
  // `TRY(make().context("x"))` holds no reference into a finished temporary.
  Result context(std::string message) && {
    if (!ok()) std::get_if<1>(&data_)->context(std::move(message));
    return std::move(*this);
  }

  T take(SourceLocation at = SourceLocation::current()) && { return std::move(*this).value(at); }

 private:
  void check_value(SourceLocation at) const {
    if (!ok()) [[unlikely]] result_detail::value_of_error(*std::get_if<1>(&data_), at);
  }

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

  const Error& error(SourceLocation at = SourceLocation::current()) const& {
    if (ok()) [[unlikely]] result_detail::error_of_value(at);
    return *error_;
  }
  Error&& error(SourceLocation at = SourceLocation::current()) && {
    if (ok()) [[unlikely]] result_detail::error_of_value(at);
    return std::move(*error_);
  }

  Result context(std::string message) && {
    if (error_) error_->context(std::move(message));
    return std::move(*this);
  }

  void take() && {}

 private:
  std::optional<Error> error_;
};

}  // namespace base

// Evaluates a Result; on error returns it from the enclosing function, else yields its value.
// The Result is held by value: an expression such as `make().context("x")` yields a reference
// into a temporary that ends with the full expression that declares the holder.
#define TRY(expr)                                                  \
  ({                                                               \
    auto try_result_ = (expr);                                     \
    if (!try_result_.ok()) return std::move(try_result_).error();  \
    std::move(try_result_).take();                                 \
  })

// As TRY, wrapping the error in one more context message first.
#define TRY_CONTEXT(expr, message)                                                      \
  ({                                                                                    \
    auto try_result_ = (expr);                                                          \
    if (!try_result_.ok()) return std::move(try_result_).error().context(message);      \
    std::move(try_result_).take();                                                      \
  })

// As TRY, for coroutines: co_returns the error. g++ 12 cannot compile a co_await inside the
// macro: await into a local first, then CO_TRY(std::move(local)).
#define CO_TRY(expr)                                                  \
  ({                                                                  \
    auto try_result_ = (expr);                                        \
    if (!try_result_.ok()) co_return std::move(try_result_).error();  \
    std::move(try_result_).take();                                    \
  })

// As TRY_CONTEXT, for coroutines.
#define CO_TRY_CONTEXT(expr, message)                                                     \
  ({                                                                                      \
    auto try_result_ = (expr);                                                            \
    if (!try_result_.ok()) co_return std::move(try_result_).error().context(message);     \
    std::move(try_result_).take();                                                        \
  })
