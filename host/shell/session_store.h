#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace host::shell {

// Where a member's session token is kept between runs.
class SessionStore {
 public:
  virtual ~SessionStore() = default;
  // The stored token, or nothing when none is stored, it cannot be read or it is not UTF-8.
  virtual std::optional<std::string> read() = 0;
  // Stores the token, replacing a stored one.
  virtual base::Result<void> write(std::string_view token) = 0;
  // Removes the stored token; the outcome is not reported.
  virtual void remove() = 0;
};

// The desktop's Secret Service (the user's keyring), one secret per `entry` such as
// "kivora/session". When no Secret Service answers, the token lives in memory for this run
// only, and a Warn line says so once. The token is never written to a file or the log.
std::unique_ptr<SessionStore> secret_service_session_store(std::string entry);

}  // namespace host::shell
