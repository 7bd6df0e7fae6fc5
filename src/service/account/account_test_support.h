#pragma once

// What the account tests share: the demo service, a run time, an account client on the demo
// service with a session store in memory, and the log.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/shell/session_store.h"
#include "host/shell/testing/recording_logger.h"
#include "src/service/account/account_client.h"
#include "lib/json/json.h"
#include "src/runtime/runtime.h"
#include "tools/demo_service/demo_service.h"

namespace kivora::account::testing {

// A session store in memory whose writes can be made to fail; the test keeps a handle of
// what it holds.
class MemorySessionStore : public host::shell::SessionStore {
 public:
  struct Contents {
    std::mutex mutex;
    std::optional<std::string> token;
    bool fail_writes = false;
    int removals = 0;
  };

  explicit MemorySessionStore(std::shared_ptr<Contents> contents) : contents_(std::move(contents)) {}

  std::optional<std::string> read() override {
    std::lock_guard lock(contents_->mutex);
    return contents_->token;
  }
  base::Result<void> write(std::string_view token) override {
    std::lock_guard lock(contents_->mutex);
    if (contents_->fail_writes) return base::Error("the keyring is locked");
    contents_->token = std::string(token);
    return {};
  }
  void remove() override {
    std::lock_guard lock(contents_->mutex);
    contents_->token.reset();
    ++contents_->removals;
  }

 private:
  std::shared_ptr<Contents> contents_;
};

// A session of the demo service, made through its own device sign-in.
inline std::string demo_session(demo::DemoService& service, demo::Member member = {}) {
  httplib::Client client(service.url());
  auto start = json::json_parse_value(client.Post("/api/device/start", R"({"name":"setup"})", "application/json")->body);
  const std::string device_code = start->find("device_code")->as_string();
  EXPECT_TRUE(service.approve(start->find("user_code")->as_string(), std::move(member)));
  auto poll = client.Post("/api/device/poll", R"({"device_code":")" + device_code + R"("})", "application/json");
  auto answer = json::json_parse_value(poll->body);
  const std::string token = answer->find("session_token")->as_string();
  service.clear_requests();
  return token;
}

class AccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger_ = &host::shell::testing::RecordingLogger::installed();
    logger_->take_lines();
    auto service = demo::DemoService::start(demo_options());
    ASSERT_TRUE(service.ok()) << service.error().to_string();
    service_ = std::move(service).take();
    auto runtime = rt::Runtime::create(runtime_options());
    ASSERT_TRUE(runtime.ok());
    runtime_ = std::move(runtime).take();
  }

  void TearDown() override {
    clients_.reset();
    runtime_->shutdown();
  }

  virtual demo::DemoOptions demo_options() { return {}; }
  virtual rt::RuntimeOptions runtime_options() { return {}; }

  // Builds the account client on the demo service, signed in with `session` when given.
  AccountClient& make_client(std::optional<std::string> session = std::nullopt) {
    store_->token = std::move(session);
    auto clients = new_account_client(6, service_->url(), std::make_unique<MemorySessionStore>(store_));
    EXPECT_TRUE(clients.ok());
    clients_.emplace(std::move(clients).take());
    return *clients_->account;
  }

  AccountClient& signed_in_client(demo::Member member = {}) { return make_client(demo_session(*service_, std::move(member))); }

  std::shared_ptr<AccountClient> account() { return clients_->account; }

  template <class T>
  T run(rt::Async<T> task) {
    auto result = runtime_->handle().block_on(std::move(task));
    EXPECT_TRUE(result.ok());
    return std::move(result).take();
  }
  void run(rt::Async<void> task) { EXPECT_TRUE(runtime_->handle().block_on(std::move(task)).ok()); }

  // The log lines since the last call, as "LEVEL target: message".
  std::vector<std::string> log_lines() { return logger_->take_lines(); }

  static int count_starting(const std::vector<std::string>& lines, std::string_view prefix) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
  }

  std::unique_ptr<demo::DemoService> service_;
  std::unique_ptr<rt::Runtime> runtime_;
  std::shared_ptr<MemorySessionStore::Contents> store_ = std::make_shared<MemorySessionStore::Contents>();
  std::optional<AccountClients> clients_;
  host::shell::testing::RecordingLogger* logger_ = nullptr;
};

}  // namespace kivora::account::testing
