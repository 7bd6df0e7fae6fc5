#include "src/service/account/custom_requests.h"

#include "src/service/account/account_test_support.h"

namespace kivora::account {
namespace {

using testing::AccountTest;

constexpr int64_t kMono = 7000000012;  // ids above 2^32 travel whole
constexpr int64_t kTech = 5000000002;

class CustomRequestsTest : public AccountTest {
 protected:
  void SetUp() override {
    AccountTest::SetUp();
    signed_in_client();
    session_ = *store_->token;
    // Points go to the status the settings show; give the client one.
    account()->set_status(Status{});
  }

  CustomSubscriptionsResponse create(int64_t designer, std::vector<int64_t> sources, std::string language = "en") {
    auto made = run(create_custom_subscriptions(account(), designer, "16:9", "2K", std::move(sources), language));
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().to_string());
    return made.ok() ? std::move(made).take() : CustomSubscriptionsResponse{};
  }

  std::string session_;
};

TEST_F(CustomRequestsTest, CreateSendsTheOrderAsOneCompactObjectAndKeepsThePoints) {
  auto made = create(kMono, {1, kTech});
  auto sent = service_->requests_to("/api/custom-subscriptions/batch");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].body,
            R"({"designer_id":7000000012,"aspect_ratio":"16:9","resolution":"2K","source_ids":[1,5000000002],"lang":"en"})");
  EXPECT_EQ(sent[0].header("authorization"), "Bearer " + session_);
  EXPECT_EQ(sent[0].header("content-type"), "application/json");

  ASSERT_EQ(made.subscriptions.size(), 2u);
  EXPECT_GT(made.subscriptions[0].id, int64_t{1} << 32);
  EXPECT_EQ(made.subscriptions[1].source_id, kTech);
  EXPECT_EQ(made.subscriptions[1].designer_id, kMono);
  EXPECT_EQ(account()->membership_status()->points, made.points);
}

TEST_F(CustomRequestsTest, ToggleAndDeleteAddressTheSubscriptionById) {
  const int64_t id = create(kMono, {kTech}).subscriptions.at(0).id;
  auto paused = run(toggle_custom_subscription(account(), id, false, "ja"));
  ASSERT_TRUE(paused.ok());
  EXPECT_FALSE(paused->subscriptions.at(0).enabled);
  auto deleted = run(delete_custom_subscription(account(), id, "ja"));
  ASSERT_TRUE(deleted.ok());
  EXPECT_TRUE(deleted->subscriptions.empty());

  auto requests = service_->requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].method, "PATCH");
  EXPECT_EQ(requests[1].target, "/api/custom-subscriptions/" + std::to_string(id));
  EXPECT_EQ(requests[1].body, R"({"enabled":false,"lang":"ja"})");
  EXPECT_EQ(requests[1].header("content-type"), "application/json");
  EXPECT_EQ(requests[2].method, "DELETE");
  EXPECT_EQ(requests[2].target, "/api/custom-subscriptions/" + std::to_string(id) + "?lang=ja");
  EXPECT_TRUE(requests[2].body.empty());
  EXPECT_FALSE(requests[2].header("content-type").has_value());
  EXPECT_EQ(requests[2].header("authorization"), "Bearer " + session_);
}

TEST_F(CustomRequestsTest, ReadingRequestsSendTheLanguageVerbatim) {
  auto list = run(load_custom_subscriptions(account(), "zh-CN"));
  ASSERT_TRUE(list.ok() && list->has_value());
  EXPECT_EQ(account()->membership_status()->points, (*list)->points);

  auto catalog = run(load_custom_catalog(account(), "zh-CN"));
  ASSERT_TRUE(catalog.ok() && catalog->has_value());
  EXPECT_EQ((*catalog)->sources.at(0).title, "世界报道");
  EXPECT_EQ((*catalog)->designers.at(1).id, kMono);

  auto requests = service_->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/api/custom-subscriptions?lang=zh-CN");
  EXPECT_EQ(requests[1].target, "/api/custom-subscriptions/catalog?lang=zh-CN");
  EXPECT_EQ(requests[1].header("authorization"), "Bearer " + session_);
}

TEST_F(CustomRequestsTest, ACatalogWithoutPointsLeavesThePoints) {
  PointsSummary points;
  points.total_remaining = 77;
  account()->set_points(points);
  service_->queue_answer("GET", "/api/custom-subscriptions/catalog", {200, R"({"enabled":true})"});
  auto catalog = run(load_custom_catalog(account(), "en"));
  ASSERT_TRUE(catalog.ok() && catalog->has_value());
  EXPECT_EQ(account()->membership_status()->points, points);
}

TEST_F(CustomRequestsTest, RefusalsReadAsTheStatusAndTheServicesError) {
  struct Case {
    int status;
    std::string body;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {402, R"({"error":"not enough points"})", "HTTP 402 Payment Required not enough points"},
      {500, "<html>oops</html>", "HTTP 500 Internal Server Error "},
      {400, R"({"error":42})", "HTTP 400 Bad Request "},
      {409, R"({"error":{"why":"x"}})", "HTTP 409 Conflict "},
      {599, "", "HTTP 599 <unknown status code> "},
  };
  for (const Case& c : cases) {
    service_->queue_answer("POST", "/api/custom-subscriptions/batch", {c.status, c.body});
    auto refused = run(create_custom_subscriptions(account(), kMono, "16:9", "2K", {1}, "en"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().chain(), (std::vector<std::string>{"create custom subscriptions", c.cause}));
  }
  service_->queue_answer("GET", "/api/custom-subscriptions", {200, R"({"subscriptions":[]})"});
  auto broken = run(load_custom_subscriptions(account(), "en"));
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().outermost(), "custom subscriptions");
  EXPECT_NE(broken.error().to_string().find("missing field `points`"), std::string::npos);
}

TEST_F(CustomRequestsTest, ARefusedSessionEndsItAndWithoutOneNothingIsSent) {
  service_->revoke_sessions();
  auto catalog = run(load_custom_catalog(account(), "en"));
  ASSERT_TRUE(catalog.ok());
  EXPECT_FALSE(catalog->has_value());
  EXPECT_FALSE(account()->is_signed_in());

  service_->clear_requests();
  auto list = run(load_custom_subscriptions(account(), "en"));
  ASSERT_TRUE(list.ok());
  EXPECT_FALSE(list->has_value());
  for (auto refused : {run(delete_custom_subscription(account(), 1, "en")),
                       run(toggle_custom_subscription(account(), 1, true, "en"))}) {
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().to_string(), "not signed in");
  }
  EXPECT_TRUE(service_->requests().empty());
}

TEST_F(CustomRequestsTest, AChangingRequestRefusedWith401SaysNotSignedIn) {
  service_->queue_answer("DELETE", "/api/custom-subscriptions/5", {401, R"({"error":"invalid session"})"});
  auto refused = run(delete_custom_subscription(account(), 5, "en"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "not signed in");
  EXPECT_FALSE(account()->is_signed_in());
}

}  // namespace
}  // namespace kivora::account
