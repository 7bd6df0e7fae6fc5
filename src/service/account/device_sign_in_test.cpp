#include "src/service/account/device_sign_in.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "src/service/account/account_test_support.h"
#include "src/runtime/clock.h"

namespace kivora::account {
namespace {

using namespace std::chrono_literals;

class RecordingHost : public SignInHost {
 public:
  void show_user_code(std::string user_code) override {
    std::lock_guard lock(mutex);
    codes.push_back(user_code);
    if (on_code) on_code(user_code);
  }
  void open_page(std::string_view address) override {
    std::lock_guard lock(mutex);
    pages.emplace_back(address);
  }
  void account_changed() override {
    std::lock_guard lock(mutex);
    ++changes;
  }
  void finished(SignInStatus status) override {
    std::lock_guard lock(mutex);
    ended = status;
  }

  std::mutex mutex;
  std::function<void(const std::string&)> on_code;
  std::vector<std::string> codes;
  std::vector<std::string> pages;
  int changes = 0;
  std::optional<SignInStatus> ended;
};

class DeviceSignInTest : public testing::AccountTest {
 protected:
  rt::RuntimeOptions runtime_options() override {
    clock_ = std::make_shared<rt::ManualClock>();
    clock_->set_auto_advance(true);
    return {clock_};
  }

  void SetUp() override {
    AccountTest::SetUp();
    setenv("COMPUTERNAME", "TESTBOX", 1);
    make_client();
    host_ = std::make_shared<RecordingHost>();
  }

  // The member allows the device as soon as the code is shown.
  void approve_on_code(demo::Member member = {}) {
    host_->on_code = [this, member](const std::string& code) { EXPECT_TRUE(service_->approve(code, member)); };
  }

  void queue_polls(int status, const std::string& body, int times) {
    service_->queue_answer("POST", "/api/device/poll", {status, body}, times);
  }

  SignInStatus sign_in() {
    run(device_sign_in(account(), host_));
    EXPECT_TRUE(host_->ended.has_value());
    return host_->ended.value_or(SignInStatus::Idle);
  }

  std::vector<demo::RecordedRequest> polls() { return service_->requests_to("/api/device/poll"); }

  std::shared_ptr<rt::ManualClock> clock_;
  std::shared_ptr<RecordingHost> host_;
};

TEST_F(DeviceSignInTest, PendingThreeTimesThenApprovedSignsInWithTheAccount) {
  approve_on_code({"ann@kivora.example", "pro"});
  queue_polls(200, R"({"status":"pending"})", 3);
  EXPECT_EQ(sign_in(), SignInStatus::Idle);

  auto start = service_->requests_to("/api/device/start");
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0].method, "POST");
  EXPECT_EQ(start[0].body, R"j({"name":"kivora for Windows (TESTBOX)"})j");
  EXPECT_EQ(start[0].header("content-type"), "application/json");
  EXPECT_FALSE(start[0].header("authorization").has_value());
  EXPECT_EQ(start[0].header("user-agent"), "kivora-windows/0.1.10");

  auto sent = polls();
  ASSERT_EQ(sent.size(), 4u);
  const std::string device_code = json::json_parse_value(sent[0].body)->find("device_code")->as_string();
  EXPECT_EQ(device_code.size(), 32u);
  for (const auto& poll : sent) {
    EXPECT_EQ(poll.body, R"({"device_code":")" + device_code + R"("})");
    EXPECT_EQ(poll.header("content-type"), "application/json");
    EXPECT_FALSE(poll.header("authorization").has_value());
  }
  EXPECT_EQ(clock_->sleeps(), (std::vector<rt::Duration>(4, 5s)));

  ASSERT_EQ(host_->codes.size(), 1u);
  EXPECT_EQ(host_->pages, std::vector<std::string>{service_->url() + "/device?user_code=" + host_->codes[0]});
  EXPECT_EQ(host_->changes, 1);

  AccountClient& client = *account();
  ASSERT_TRUE(store_->token.has_value());
  EXPECT_EQ(client.session_token(), store_->token);
  EXPECT_EQ(client.confirmed_tiers(), (std::vector<std::string>{"plus", "pro"}));
  auto status = client.membership_status();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->email, "ann@kivora.example");
  EXPECT_EQ(status->tier, "Pro");  // from the account read after the poll
  EXPECT_EQ(status->expires_at, "2030-12-31T00:00:00Z");
  ASSERT_EQ(service_->requests_to("/api/me").size(), 1u);

  // The poll's access token is cached: a members-only fetch needs no token request.
  net::Request request;
  request.url = service_->url() + "/m/channels/aurora-science.json";
  auto authorized = runtime_->handle().block_on(client.authorize(request)).take();
  ASSERT_TRUE(authorized.ok());
  EXPECT_TRUE(authorized->headers.get("authorization")->starts_with("Bearer "));
  EXPECT_TRUE(service_->requests_to("/api/auth/token").empty());

  for (const std::string& line : log_lines()) EXPECT_EQ(line.find(*store_->token), std::string::npos) << line;
}

TEST_F(DeviceSignInTest, RefusalExpiryAndUnknownWordsEndNotApprovedWithoutALogLine) {
  for (const char* word : {"denied", "expired", "mystery"}) {
    queue_polls(200, std::string(R"({"status":")") + word + R"("})", 1);
    EXPECT_EQ(sign_in(), SignInStatus::NotApproved) << word;
    EXPECT_FALSE(account()->is_signed_in());
  }
  host_->on_code = [this](const std::string& code) { service_->deny(code); };
  EXPECT_EQ(sign_in(), SignInStatus::NotApproved);
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(DeviceSignInTest, SlowDownLengthensTheIntervalForTheRestOfTheSignIn) {
  approve_on_code();
  queue_polls(200, R"({"status":"slow_down"})", 2);
  EXPECT_EQ(sign_in(), SignInStatus::Idle);
  EXPECT_EQ(clock_->sleeps(), (std::vector<rt::Duration>{5s, 10s, 15s}));
}

TEST_F(DeviceSignInTest, SixFailedPollsInARowFailTheSignIn) {
  queue_polls(500, R"({"error":"maintenance"})", 6);
  EXPECT_EQ(sign_in(), SignInStatus::Failed);
  EXPECT_EQ(polls().size(), 6u);
  auto lines = log_lines();
  EXPECT_EQ(count_starting(lines, "WARN kivora::app: sign in poll: device sign-in: HTTP 500 Internal Server Error maintenance"), 5);
  EXPECT_EQ(count_starting(lines, "WARN kivora::app: sign in: device sign-in: HTTP 500 Internal Server Error maintenance"), 1);
}

TEST_F(DeviceSignInTest, APendingAnswerResetsTheErrorCount) {
  approve_on_code();
  service_->queue_answer("POST", "/api/device/poll", {500, "down"}, 5);
  service_->queue_answer("POST", "/api/device/poll", {200, R"({"status":"pending"})"}, 1);
  service_->queue_answer("POST", "/api/device/poll", {200, "not json"}, 5);
  EXPECT_EQ(sign_in(), SignInStatus::Idle);
  EXPECT_EQ(count_starting(log_lines(), "WARN kivora::app: sign in poll: "), 10);
}

TEST_F(DeviceSignInTest, AStartAnswerWithoutIntervalFails) {
  service_->queue_answer("POST", "/api/device/start",
                         {200, R"({"device_code":"d","user_code":"U","verification_uri_complete":"https://x.example/","expires_in":60})"});
  EXPECT_EQ(sign_in(), SignInStatus::Failed);
  EXPECT_TRUE(host_->codes.empty());
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("WARN kivora::app: sign in: device sign-in: missing field `interval`")) << lines[0];
}

TEST_F(DeviceSignInTest, ACodeThatExpiresAtOnceIsNeverPolled) {
  service_->queue_answer("POST", "/api/device/start",
                         {200, R"({"device_code":"d","user_code":"U","verification_uri_complete":"https://x.example/","interval":5,"expires_in":0})"});
  EXPECT_EQ(sign_in(), SignInStatus::NotApproved);
  EXPECT_EQ(host_->pages.size(), 1u);
  EXPECT_TRUE(polls().empty());
}

TEST_F(DeviceSignInTest, ApprovalWithoutASessionTokenIsAFailure) {
  queue_polls(200, R"({"status":"ok","access_token":"a","access_expires_at":1,"tiers":[],"email":"x@y.example"})", 1);
  EXPECT_EQ(sign_in(), SignInStatus::Failed);
  EXPECT_FALSE(account()->is_signed_in());
  EXPECT_EQ(host_->changes, 0);
  EXPECT_EQ(log_lines(), std::vector<std::string>{
                             "WARN kivora::app: sign in: device sign-in: the service approved the device without a session token"});
}

TEST_F(DeviceSignInTest, OnlyAWebAddressIsOpened) {
  service_->queue_answer("POST", "/api/device/start",
                         {200, R"({"device_code":"d","user_code":"U","verification_uri_complete":"file:///etc/passwd","interval":1,"expires_in":1})"});
  queue_polls(200, R"({"status":"denied"})", 1);
  EXPECT_EQ(sign_in(), SignInStatus::NotApproved);
  EXPECT_TRUE(host_->pages.empty());
  EXPECT_EQ(host_->codes, std::vector<std::string>{"U"});
}

TEST_F(DeviceSignInTest, AbortWhileWaitingStopsThePolling) {
  clock_->set_auto_advance(false);
  std::promise<void> shown;
  host_->on_code = [&shown](const std::string&) { shown.set_value(); };
  auto task = runtime_->handle().spawn(device_sign_in(account(), host_));
  shown.get_future().wait();
  while (clock_->sleeping() == 0) std::this_thread::yield();
  task.abort();
  (void)runtime_->handle().block_on(task.join());
  clock_->advance(60s);
  EXPECT_TRUE(polls().empty());
  EXPECT_FALSE(host_->ended.has_value());
}

}  // namespace
}  // namespace kivora::account
