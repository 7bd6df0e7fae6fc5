#include "src/app/account_view.h"

#include <gtest/gtest.h>

namespace kivora::app {
namespace {

TEST(AccountViewTest, TheTierLabelIsTheTiersNameElseTheLastSlugCapitalised) {
  struct Case {
    std::string tier;
    std::vector<std::string> tiers;
    std::string expected;
  };
  const Case cases[] = {
      {"Patron", {"member"}, "Patron"},
      {"", {"pro", "member"}, "Member"},
      {"", {"straße"}, "Straße"},
      {"", {"ßig"}, "SSig"},  // one character becomes two
      {"", {"éclair"}, "Éclair"},
      {"", {}, ""},
  };
  for (const Case& test : cases) {
    Status status;
    status.tier = test.tier;
    status.tiers = test.tiers;
    EXPECT_EQ(tier_label(status), test.expected);
  }
}

TEST(AccountViewTest, SignedOutShowsNoAccountButStillTheSignInInProgress) {
  const AccountView view = build_account_view(false, std::nullopt, {.code = "ABCD-1234", .status = 0, .running = true});
  EXPECT_FALSE(view.signed_in);
  EXPECT_EQ(view.email, "");
  EXPECT_EQ(view.tier_label, "");
  EXPECT_EQ(view.points_total, 0u);
  EXPECT_EQ(view.sign_in_code, "ABCD-1234");
  EXPECT_TRUE(view.sign_in_running);
}

TEST(AccountViewTest, ASignedInAccountShowsItsMembershipAndPoints) {
  Status status;
  status.email = "ada@example.com";
  status.tier = "Pro";
  status.expires_at = "2030-05-01";
  PointsSummary points;
  points.total_remaining = (int64_t{1} << 32) + 7;  // shown by its low 32 bits
  points.monthly_quota = 300;
  points.active_custom_subs = 2;
  points.max_custom_subs = 5;
  points.resets_at = "2030-06-01T00:00:00";
  status.points = points;
  const AccountView view = build_account_view(true, status, {});
  EXPECT_TRUE(view.signed_in);
  EXPECT_EQ(view.email, "ada@example.com");
  EXPECT_EQ(view.tier_label, "Pro");
  EXPECT_EQ(view.expires_on, "2030-05-01");
  EXPECT_EQ(view.points_reset_on, "2030-06-01");
  EXPECT_EQ(view.points_total, 7u);
  EXPECT_EQ(view.points_monthly_quota, 300u);
  EXPECT_EQ(view.custom_subs_active, 2u);
  EXPECT_EQ(view.custom_subs_max, 5u);
  EXPECT_FALSE(view.sign_in_running);
}

}  // namespace
}  // namespace kivora::app
