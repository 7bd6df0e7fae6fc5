#include "framework/platform/clipboard_error.h"

namespace brix {

std::string ClipboardError::to_string() const {
  switch (kind_) {
    case Kind::Unavailable:
      return "the clipboard is unavailable";
    case Kind::AccessDenied:
      return "clipboard access was denied: " + message_;
    case Kind::Unsupported:
      break;
  }
  return "the clipboard contents are unsupported";
}

}  // namespace brix
