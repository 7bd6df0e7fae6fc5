#include "src/service/account/account_client.h"

#include <cstdlib>
#include <future>
#include <random>

#include "host/shell/testing/required_peer.h"
#include "src/service/account/account_test_support.h"

namespace kivora::account {
namespace {

using testing::AccountTest;

Status stored_status() {
  Status status;
  status.email = "saved@kivora.example";
  status.tier = "Pro";
  status.tiers = {"plus", "pro"};
  return status;
}

TEST_F(AccountTest, SignedOutClientKnowsNoOneAndTakesNoStoredStatusOrPoints) {
  AccountClient& client = make_client();
  EXPECT_FALSE(client.is_signed_in());
  EXPECT_TRUE(client.account_summary().empty());
  ASSERT_TRUE(client.confirmed_tiers().has_value());
  EXPECT_TRUE(client.confirmed_tiers()->empty());
  client.restore_status(stored_status());
  client.set_points(PointsSummary{});
  EXPECT_FALSE(client.membership_status().has_value());
}

TEST_F(AccountTest, StoredSessionIsSignedInButUnconfirmedUntilTheServiceSpeaks) {
  AccountClient& client = make_client("");  // an empty stored token still counts
  EXPECT_TRUE(client.is_signed_in());
  EXPECT_FALSE(client.confirmed_tiers().has_value());

  client.restore_status(stored_status());
  EXPECT_EQ(client.account_summary(), (std::vector<std::string>{"plus", "pro"}));
  EXPECT_EQ(client.membership_status(), stored_status());

  PointsSummary points;
  points.total_remaining = 120;
  client.set_points(points);
  EXPECT_EQ(client.membership_status()->points, points);

  client.confirm_tiers({"plus"});
  Status later = stored_status();
  later.email = "later@kivora.example";
  client.restore_status(later);
  EXPECT_EQ(client.membership_status()->email, "saved@kivora.example");
  EXPECT_EQ(client.account_summary(), std::vector<std::string>{"plus"});
}

TEST_F(AccountTest, EndingTheSessionForgetsItEverywhereButKeepsTheAccessToken) {
  AccountClient& client = make_client("session-1");
  client.confirm_tiers({"pro"});
  client.set_status(stored_status());
  run(client.set_access_token(AccessToken{"cached", json::UtcTime::now().unix_secs + 600}));

  client.end_member_session();
  EXPECT_FALSE(client.is_signed_in());
  EXPECT_TRUE(client.account_summary().empty());
  EXPECT_TRUE(client.confirmed_tiers()->empty());
  EXPECT_FALSE(client.membership_status().has_value());
  EXPECT_FALSE(store_->token.has_value());

  // Members-only fetches keep the cached token until it is due for renewal.
  net::Request request;
  request.url = service_->url() + "/m/channels/aurora-science.json";
  auto authorized = runtime_->handle().block_on(client.authorize(request)).take();
  ASSERT_TRUE(authorized.ok());
  EXPECT_EQ(authorized->headers.get("authorization"), "Bearer cached");

  client.end_member_session();  // signed out already: logs and removes all the same
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"INFO kivora::account: member session ended",
                                                   "INFO kivora::account: member session ended"}));
  EXPECT_EQ(store_->removals, 2);
}

TEST_F(AccountTest, FailedSessionWriteLastsForThisRunAndIsLoggedWithoutTheToken) {
  AccountClient& client = make_client();
  store_->fail_writes = true;
  client.start_session("secret-session-token");
  EXPECT_TRUE(client.is_signed_in());
  EXPECT_EQ(log_lines(),
            std::vector<std::string>{"ERROR kivora::account: saving the member session: the keyring is locked"});
}

// The desktop's keyring keeps the session from one run to the next.
TEST_F(AccountTest, SessionSurvivesARestartInTheKeyring) {
  KIVORA_REQUIRE_PEER(std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr, "the session bus");
  const std::string entry = "kivora-test/session-" + std::to_string(std::random_device{}());
  {
    auto first = new_account_client(1, service_->url(), host::shell::secret_service_session_store(entry));
    ASSERT_TRUE(first.ok());
    first->account->start_session("kept-token");
  }
  auto second = new_account_client(1, service_->url(), host::shell::secret_service_session_store(entry));
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->account->session_token(), "kept-token");
  second->account->end_member_session();
  auto third = new_account_client(1, service_->url(), host::shell::secret_service_session_store(entry));
  EXPECT_FALSE(third->account->is_signed_in());
}

// A keyring that answers only when the test lets it: one whose bus hangs.
class HeldSessionStore final : public host::shell::SessionStore {
 public:
  explicit HeldSessionStore(std::shared_future<std::optional<std::string>> answer) : answer_(std::move(answer)) {}
  std::optional<std::string> read() override { return answer_.get(); }
  base::Result<void> write(std::string_view) override { return {}; }
  void remove() override {}

 private:
  std::shared_future<std::optional<std::string>> answer_;
};

// The start does not wait for a keyring that hangs: the client goes on signed out, knowing it
// does not know yet, and takes the session up when the answer comes, unless a sign-in or a
// sign-out came first.
TEST_F(AccountTest, AKeyringThatAnswersLateIsNotWaitedForAndItsSessionIsTakenUp) {
  struct Case {
    const char* name;
    bool sign_in_first;
    bool sign_out_first;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"late answer taken up", false, false, "late-token"},
      {"a sign-in in the meantime wins", true, false, "new-token"},
      {"a sign-out in the meantime wins", false, true, std::nullopt},
  };
  for (const Case& c : cases) {
    std::promise<std::optional<std::string>> keyring;
    auto clients =
        new_account_client(1, service_->url(), std::make_unique<HeldSessionStore>(keyring.get_future().share()));
    ASSERT_TRUE(clients.ok());
    AccountClient& client = *clients->account;
    EXPECT_FALSE(client.is_signed_in()) << c.name;
    EXPECT_FALSE(client.session_known()) << c.name;
    std::promise<void> told;
    client.on_late_session([&told] { told.set_value(); });
    if (c.sign_in_first) client.start_session("new-token");
    if (c.sign_out_first) client.end_member_session();
    keyring.set_value("late-token");
    told.get_future().wait();
    EXPECT_TRUE(client.session_known()) << c.name;
    EXPECT_EQ(client.session_token(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace kivora::account
