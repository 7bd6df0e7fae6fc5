#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

// Secrets in the desktop's Secret Service (the user's keyring, over the session bus): one item
// per target name, holding a user name beside the secret bytes. Calls block on the bus; run
// them off the main thread. Secrets never appear in errors or the log.
namespace host::shell {

// The kind of the error of `delete_secret` when nothing is stored for the target.
struct SecretNotFound {};

struct StoredSecret {
  std::string user;
  std::string secret;  // bytes, not necessarily text
  friend bool operator==(const StoredSecret&, const StoredSecret&) = default;
};

// Replaces whatever the target held.
base::Result<void> store_secret(std::string_view target, std::string_view user, std::string_view secret);
// Nothing when the target holds no secret.
base::Result<std::optional<StoredSecret>> lookup_secret(std::string_view target);
// Fails with a SecretNotFound error when the target holds no secret.
base::Result<void> delete_secret(std::string_view target);

}  // namespace host::shell
