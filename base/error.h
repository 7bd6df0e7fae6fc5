#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

// A failure described by a chain of messages, the outermost context first.
// Displayed joined by ": ", e.g. "save config: rename to /x/config.json: Permission denied".
class Error {
 public:
  explicit Error(std::string message) { chain_.push_back(std::move(message)); }

  // The error of a failed system call, described as strerror describes it.
  static Error from_errno(int err);

  // Wraps this error in one more context message.
  Error& context(std::string message) &;
  Error&& context(std::string message) &&;

  const std::vector<std::string>& chain() const { return chain_; }
  const std::string& outermost() const { return chain_.front(); }

  // "outer: inner: root"
  std::string to_string() const;
  // The outermost message, then "Caused by:" and one numbered line per cause.
  std::string debug_string() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::vector<std::string> chain_;  // chain_[0] is the outermost message
};

}  // namespace base
