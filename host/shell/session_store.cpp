/*
 * Keeps a session token in the keyring and falls back to memory once a lookup or a store fails.
 */
#include "host/shell/session_store.h"

#include <mutex>

#include <glib.h>

#include "base/log.h"
#include "host/shell/secret_service.h"

namespace host::shell {

namespace {

// `mutex_` guards the mode and the remembered token. The change to memory is one-way: `in_memory_`
// is never reset, so later calls no longer try the keyring.
class SecretServiceStore final : public SessionStore {
 public:
  explicit SecretServiceStore(std::string entry) : entry_(std::move(entry)) {}

  std::optional<std::string> read() override {
    std::lock_guard lock(mutex_);
    if (in_memory_) return memory_;
    base::Result<std::optional<StoredSecret>> found = lookup_secret(entry_);
    if (!found.ok()) {
      keep_in_memory(found.error().to_string());
      return memory_;
    }
    if (!*found) return std::nullopt;
    std::string& token = (*found)->secret;
    // Checked with its length, so an empty token passes and is returned as a token, not as
    // nothing.
    if (!g_utf8_validate(token.data(), static_cast<gssize>(token.size()), nullptr)) return std::nullopt;
    return std::move(token);
  }

  base::Result<void> write(std::string_view token) override {
    std::lock_guard lock(mutex_);
    if (!in_memory_) {
      // The entry serves as the target; the user name stays empty.
      base::Result<void> stored = store_secret(entry_, "", token);
      if (stored.ok()) return {};
      keep_in_memory(stored.error().to_string());
    }
    memory_ = std::string(token);
    return {};
  }

  void remove() override {
    std::lock_guard lock(mutex_);
    memory_.reset();
    // In memory mode the reset above is the whole removal.
    if (!in_memory_) (void)delete_secret(entry_);
  }

 private:
  // Callers hold `mutex_` and have seen `in_memory_` false, so the warning is logged once per
  // store.
  void keep_in_memory(const std::string& cause) {
    in_memory_ = true;
    LOG_WARN("host::shell", "no Secret Service reachable ({}); a session for \"{}\" lasts for this run only", cause,
             entry_);
  }

  std::mutex mutex_;
  std::string entry_;
  bool in_memory_ = false;
  std::optional<std::string> memory_;
};

}  // namespace

std::unique_ptr<SessionStore> secret_service_session_store(std::string entry) {
  return std::make_unique<SecretServiceStore>(std::move(entry));
}

}  // namespace host::shell
