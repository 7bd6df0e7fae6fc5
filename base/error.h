#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace base {

// A failure described by a chain of messages, the outermost context first.
// Displayed joined by ": ", e.g. "save config: rename to /x/config.json: Permission denied".
class Error {
 public:
  explicit Error(std::string message) { chain_.push_back(std::move(message)); }

  // The error of a failed system call, described as strerror describes it.
  static Error from_errno(int err);

  // An error that carries a typed kind (any record type) beside its message, so that callers
  // can recognise it however many context messages are added on top.
  template <class Kind>
  static Error with_kind(Kind kind, std::string message) {
    Error error(std::move(message));
    error.kind_ = std::make_shared<const Kind>(std::move(kind));
    error.kind_type_ = &typeid(Kind);
    return error;
  }

  // The kind this error was made with, when it is a Kind; null otherwise.
  template <class Kind>
  const Kind* kind() const {
    if (kind_type_ == nullptr || *kind_type_ != typeid(Kind)) return nullptr;
    return static_cast<const Kind*>(kind_.get());
  }

  // Wraps this error in one more context message.
  Error& context(std::string message) &;
  Error&& context(std::string message) &&;

  const std::vector<std::string>& chain() const { return chain_; }
  const std::string& outermost() const { return chain_.front(); }

  // "outer: inner: root"
  std::string to_string() const;
  // The outermost message, then "Caused by:" and one numbered line per cause.
  std::string debug_string() const;

  // Equal messages and kinds of the same type.
  friend bool operator==(const Error& a, const Error& b) {
    if (a.chain_ != b.chain_) return false;
    if (a.kind_type_ == nullptr || b.kind_type_ == nullptr) return a.kind_type_ == b.kind_type_;
    return *a.kind_type_ == *b.kind_type_;
  }

 private:
  std::vector<std::string> chain_;  // chain_[0] is the outermost message
  std::shared_ptr<const void> kind_;
  const std::type_info* kind_type_ = nullptr;
};

}  // namespace base
