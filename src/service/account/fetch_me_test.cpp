#include "src/service/account/fetch_me.h"

#include "src/service/account/account_test_support.h"
#include "src/service/account/logout.h"

namespace kivora::account {
namespace {

using testing::AccountTest;

TEST_F(AccountTest, FetchMeMakesTheAccountTheStatus) {
  signed_in_client({"me@kivora.example", "pro"});
  auto status = run(fetch_me(account()));
  ASSERT_TRUE(status.ok());
  ASSERT_TRUE(status->has_value());
  EXPECT_EQ((*status)->email, "me@kivora.example");
  EXPECT_EQ((*status)->tier, "Pro");
  EXPECT_EQ((*status)->tiers, (std::vector<std::string>{"plus", "pro"}));
  EXPECT_EQ((*status)->expires_at, "2030-12-31T00:00:00Z");
  ASSERT_TRUE((*status)->points.has_value());
  EXPECT_EQ(account()->membership_status(), **status);
  EXPECT_EQ(account()->confirmed_tiers(), (*status)->tiers);

  auto sent = service_->requests_to("/api/me");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].header("authorization"), "Bearer " + *store_->token);
  EXPECT_TRUE(sent[0].body.empty());
}

TEST_F(AccountTest, FetchMeWithoutATierHasNoTierNameAndNoEnd) {
  signed_in_client();
  service_->queue_answer("GET", "/api/me",
                         {200, R"({"user":{"email":"e@x.example"},"tiers":[],"memberships":[{"tier":"pro","expires_at":"2031-01-01"}]})"});
  auto status = run(fetch_me(account()));
  ASSERT_TRUE(status.ok());
  EXPECT_EQ((*status)->tier, "");
  EXPECT_FALSE((*status)->expires_at.has_value());
  EXPECT_FALSE((*status)->points.has_value());
}

TEST_F(AccountTest, FetchMeOutcomesWithoutASessionOrWithARefusal) {
  make_client();
  auto signed_out = run(fetch_me(account()));
  ASSERT_TRUE(signed_out.ok());
  EXPECT_FALSE(signed_out->has_value());
  EXPECT_TRUE(service_->requests().empty());

  make_client("unknown-session");
  auto refused = run(fetch_me(account()));
  ASSERT_TRUE(refused.ok());
  EXPECT_FALSE(refused->has_value());
  EXPECT_FALSE(account()->is_signed_in());

  signed_in_client();
  service_->queue_answer("GET", "/api/me", {200, R"({"tier":null})"});
  auto broken = run(fetch_me(account()));
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().outermost(), "account");
  EXPECT_NE(broken.error().to_string().find("missing field `user`"), std::string::npos);
}

TEST(MembershipExpiry, TakesTheLatestEndOfTheCurrentTier) {
  const std::vector<MeMembership> memberships = {
      {"pro", "2025-01-31"}, {"pro", "2025-12-31"}, {"plus", "2026-06-30"}, {"pro", std::nullopt}};
  EXPECT_EQ(membership_expiry("pro", memberships), "2025-12-31");
  EXPECT_EQ(membership_expiry("plus", memberships), "2026-06-30");
  EXPECT_EQ(membership_expiry("Pro", memberships), std::nullopt);
  EXPECT_EQ(membership_expiry(std::nullopt, memberships), std::nullopt);
}

TEST_F(AccountTest, SignOutTellsTheServiceAndForgetsEverything) {
  signed_in_client();
  const std::string session = *store_->token;
  run(account()->set_access_token(AccessToken{"cached", json::UtcTime::now().unix_secs + 600}));
  int changes = 0;
  run(logout(account(), [&changes] { ++changes; }));

  auto sent = service_->requests_to("/api/auth/logout");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].header("authorization"), "Bearer " + session);
  EXPECT_TRUE(sent[0].body.empty());
  EXPECT_FALSE(account()->is_signed_in());
  EXPECT_FALSE(store_->token.has_value());
  EXPECT_EQ(changes, 1);

  net::Request request;
  request.url = service_->url() + "/m/channels/aurora-science.json";
  auto locked = runtime_->handle().block_on(account()->authorize(request)).take();
  EXPECT_FALSE(locked.ok());  // the cache was emptied, and no session can renew it
}

TEST_F(AccountTest, SignOutWhileSignedOutOrOfflineStillSignsOutLocally) {
  make_client();
  int changes = 0;
  run(logout(account(), [&changes] { ++changes; }));
  EXPECT_TRUE(service_->requests().empty());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(log_lines(), std::vector<std::string>{"INFO kivora::account: member session ended"});

  // A sign-in host that is not there.
  store_->token = "offline-session";
  auto clients = new_account_client(1, "http://127.0.0.1:1", std::make_unique<testing::MemorySessionStore>(store_));
  run(logout(clients->account, [&changes] { ++changes; }));
  EXPECT_FALSE(clients->account->is_signed_in());
  EXPECT_EQ(changes, 2);
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("WARN kivora::account: sign out on the server: ")) << lines[0];
  EXPECT_EQ(lines[0].find("offline-session"), std::string::npos);
}

}  // namespace
}  // namespace kivora::account
