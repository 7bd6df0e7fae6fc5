/*
 * Builds, extends and prints an Error's chain of messages. Both forms of context insert at the
 * front, so the root cause stays last and the printers can walk from front to back.
 */
#include "base/error.h"

#include <cstring>

namespace base {

Error Error::from_errno(int err) {
  char buffer[256];
  // The GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(err, buffer, sizeof buffer);
  return Error(std::string(text) + " (os error " + std::to_string(err) + ")");
}

Error& Error::context(std::string message) & {
  chain_.insert(chain_.begin(), std::move(message));
  return *this;
}

// Called on a temporary, this hands the same object on as an rvalue, so a chain of calls can end
// in a move.
Error&& Error::context(std::string message) && {
  chain_.insert(chain_.begin(), std::move(message));
  return std::move(*this);
}

std::string Error::to_string() const {
  std::string out;
  for (const auto& message : chain_) {
    if (!out.empty()) out += ": ";
    out += message;
  }
  return out;
}

std::string Error::debug_string() const {
  std::string out = chain_.front();
  if (chain_.size() > 1) {
    out += "\n\nCaused by:";
    for (size_t i = 1; i < chain_.size(); ++i) {
      // Causes count from 0, so chain_[1] prints as "0: ".
      out += "\n    " + std::to_string(i - 1) + ": " + chain_[i];
    }
  }
  return out;
}

}  // namespace base
