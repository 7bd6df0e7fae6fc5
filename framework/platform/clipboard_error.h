#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "framework/platform/clipboard_content.h"

namespace brix {

// Why the clipboard could not be read.
class ClipboardError {
 public:
  enum class Kind : uint8_t { Unavailable, AccessDenied, Unsupported };

  static ClipboardError unavailable() { return ClipboardError(Kind::Unavailable, {}); }
  static ClipboardError access_denied(std::string message) {
    return ClipboardError(Kind::AccessDenied, std::move(message));
  }
  static ClipboardError unsupported() { return ClipboardError(Kind::Unsupported, {}); }

  Kind kind() const { return kind_; }
  // What the system said when it denied the access.
  const std::string& message() const { return message_; }
  // The text logs and reports show.
  std::string to_string() const;

  friend bool operator==(const ClipboardError&, const ClipboardError&) = default;

 private:
  ClipboardError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  Kind kind_;
  std::string message_;
};

// A clipboard read: what is on the clipboard (none when nothing there can be read), or why
// it could not be read.
using ClipboardReadResult = std::variant<std::optional<ClipboardContent>, ClipboardError>;

}  // namespace brix
