#include "host/shell/session_store.h"

#include <libsecret/secret.h>

#include <mutex>

#include "base/log.h"

namespace host::shell {

namespace {

const SecretSchema kSchema = {
    "org.kivora.Credential",
    SECRET_SCHEMA_NONE,
    {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

std::string take_message(GError* error) {
  std::string message = error->message != nullptr ? error->message : "unknown error";
  g_error_free(error);
  return message;
}

class SecretServiceStore final : public SessionStore {
 public:
  explicit SecretServiceStore(std::string entry) : entry_(std::move(entry)) {}

  std::optional<std::string> read() override {
    std::lock_guard lock(mutex_);
    if (in_memory_) return memory_;
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(&kSchema, nullptr, &error, "target",
                                                            entry_.c_str(), nullptr);
    if (error != nullptr) {
      keep_in_memory(take_message(error));
      return memory_;
    }
    if (value == nullptr) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::optional<std::string> token;
    if (g_utf8_validate(bytes, static_cast<gssize>(length), nullptr)) token.emplace(bytes, length);
    secret_value_unref(value);
    return token;
  }

  base::Result<void> write(std::string_view token) override {
    std::lock_guard lock(mutex_);
    if (!in_memory_) {
      SecretValue* value = secret_value_new(token.data(), static_cast<gssize>(token.size()), "text/plain");
      GError* error = nullptr;
      secret_password_store_binary_sync(&kSchema, SECRET_COLLECTION_DEFAULT, entry_.c_str(), value, nullptr,
                                        &error, "target", entry_.c_str(), nullptr);
      secret_value_unref(value);
      if (error == nullptr) return {};
      keep_in_memory(take_message(error));
    }
    memory_ = std::string(token);
    return {};
  }

  void remove() override {
    std::lock_guard lock(mutex_);
    memory_.reset();
    if (in_memory_) return;
    GError* error = nullptr;
    secret_password_clear_sync(&kSchema, nullptr, &error, "target", entry_.c_str(), nullptr);
    if (error != nullptr) g_error_free(error);
  }

 private:
  void keep_in_memory(const std::string& cause) {
    in_memory_ = true;
    LOG_WARN("host::shell", "no Secret Service reachable ({}); a session for \"{}\" lasts for this run only",
             cause, entry_);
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
