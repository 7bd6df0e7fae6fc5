#include <gtest/gtest.h>

#include "src/service/account/account_test_support.h"
#include "src/service/net/errors.h"
#include "src/service/net/fetch.h"

namespace kivora::account {
namespace {

using testing::AccountTest;

class AccessTokenTest : public AccountTest {
 protected:
  net::Request members_request() {
    net::Request request;
    request.url = service_->url() + "/m/channels/aurora-science.json";
    return request;
  }

  base::Result<net::Request> authorize(net::Request request) {
    return runtime_->handle().block_on(account()->authorize(std::move(request))).take();
  }

  size_t token_requests() { return service_->requests_to("/api/auth/token").size(); }

  base::Result<std::string> fetch_members_channel() {
    net::FetchSpec spec;
    spec.client = clients_->net.client;
    spec.url = members_request().url;
    spec.attempts = 1;
    auto fetched = runtime_->handle()
                       .block_on(net::fetch_with_retry(clients_->net, spec,
                                                       [](std::string body) -> base::Result<std::string> { return body; }))
                       .take();
    if (!fetched.ok()) return std::move(fetched).error();
    return std::get<net::Fetched<std::string>>(*fetched).payload;
  }
};

TEST_F(AccessTokenTest, OnlyAddressesUnderTheSignInHostsMembersPathAreMembersOnly) {
  AccountClient& client = make_client();
  const std::string base = service_->url();
  EXPECT_TRUE(client.is_members_only(base + "/m/"));
  EXPECT_TRUE(client.is_members_only(base + "/m/channels/x.json"));
  EXPECT_FALSE(client.is_members_only(base + "/M/channels/x.json"));
  EXPECT_FALSE(client.is_members_only(base + "/m"));
  EXPECT_FALSE(client.is_members_only("http://other.example/m/channels/x.json"));
  EXPECT_FALSE(client.is_members_only(base + "0/m/x"));

  // Others pass unchanged, even signed out.
  net::Request plain;
  plain.url = base + "/feeds/thumb.json";
  auto passed = authorize(plain);
  ASSERT_TRUE(passed.ok());
  EXPECT_FALSE(passed->headers.get("authorization").has_value());
}

TEST_F(AccessTokenTest, ACachedTokenIsReusedOnlyWhileMoreThanAMinuteIsLeft) {
  signed_in_client();
  const int64_t now = json::UtcTime::now().unix_secs;
  // Well over a minute, so that a slow run crossing a second boundary still finds it fresh.
  run(account()->set_access_token(AccessToken{"fresh", now + 90}));
  EXPECT_EQ(authorize(members_request())->headers.get("authorization"), "Bearer fresh");
  EXPECT_EQ(token_requests(), 0u);

  run(account()->set_access_token(AccessToken{"stale", now + 60}));
  auto renewed = authorize(members_request());
  ASSERT_TRUE(renewed.ok());
  EXPECT_NE(renewed->headers.get("authorization"), "Bearer stale");
  auto sent = service_->requests_to("/api/auth/token");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].header("authorization"), "Bearer " + *store_->token);
  EXPECT_TRUE(sent[0].body.empty());
  EXPECT_EQ(account()->confirmed_tiers(), (std::vector<std::string>{"plus", "pro"}));
}

TEST_F(AccessTokenTest, ConcurrentFetchesShareOneTokenRequest) {
  signed_in_client();
  auto both = runtime_->handle().block_on([](std::shared_ptr<AccountClient> client,
                                             net::Request request) -> rt::Async<std::pair<std::string, std::string>> {
    auto first = rt::spawn(client->authorize(request));
    auto second = rt::spawn(client->authorize(request));
    auto a = (co_await first.join()).take();
    auto b = (co_await second.join()).take();
    co_return std::pair{std::string(*a->headers.get("authorization")), std::string(*b->headers.get("authorization"))};
  }(account(), members_request()));
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(both->first, both->second);
  EXPECT_EQ(token_requests(), 1u);
}

TEST_F(AccessTokenTest, ARefusedSessionSignsTheMemberOutAndLocksFurtherFetches) {
  make_client("revoked-session");
  auto refused = authorize(members_request());
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().kind<net::Locked>(), nullptr);
  EXPECT_FALSE(account()->is_signed_in());
  EXPECT_FALSE(store_->token.has_value());

  auto again = authorize(members_request());
  EXPECT_NE(again.error().kind<net::Locked>(), nullptr);
  EXPECT_EQ(token_requests(), 1u);
}

TEST_F(AccessTokenTest, ARefusedTokenRequestCarriesTheContextAndLeavesTheCacheEmpty) {
  signed_in_client();
  run(account()->set_access_token(AccessToken{"old", 0}));
  service_->queue_answer("POST", "/api/auth/token", {500, R"({"error":"maintenance"})"});
  auto failed = authorize(members_request());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().to_string(), "access token: HTTP 500 Internal Server Error maintenance");
  EXPECT_EQ(failed.error().kind<net::Locked>(), nullptr);
  // The next fetch asks again instead of reusing "old".
  EXPECT_TRUE(authorize(members_request()).ok());
  EXPECT_EQ(token_requests(), 2u);
}

TEST_F(AccessTokenTest, AFetchRefusedWith401ForgetsTheTokenAndTheNextOneObtainsANewOne) {
  signed_in_client();
  ASSERT_TRUE(fetch_members_channel().ok());
  EXPECT_EQ(token_requests(), 1u);

  service_->expire_access_tokens();
  auto refused = fetch_members_channel();
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().kind<net::Locked>(), nullptr);
  EXPECT_EQ(token_requests(), 1u);

  auto fetched = fetch_members_channel();
  ASSERT_TRUE(fetched.ok()) << fetched.error().to_string();
  EXPECT_EQ(token_requests(), 2u);
  EXPECT_TRUE(account()->is_signed_in());
}

}  // namespace
}  // namespace kivora::account
