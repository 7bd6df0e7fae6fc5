#include "src/app/membership_tiers.h"

#include <gtest/gtest.h>

#include "src/core/config/selection_test_support.h"

namespace kivora::app {
namespace {

using namespace kivora::testing;

Config following(std::string designer, std::vector<std::string> subscriptions) {
  Config config = english_config();
  config.designer = std::move(designer);
  config.subscriptions = std::move(subscriptions);
  config.apply_active_profile();
  return config;
}

TEST(MembershipTiersTest, SigningOutDropsTheMembersOnlyChannelsAndKeepsTheOthers) {
  const ThumbFeedWireIn sample = sample_bundle();
  Config config = following("ada", {"a1", "a2", "a3"});
  config.selected_sources = std::vector<std::string>{"news", "tech"};
  EXPECT_FALSE(apply_membership_tiers(config, sample, kPro)) << "a member keeps everything";

  EXPECT_TRUE(apply_membership_tiers(config, sample, kNoTiers));
  EXPECT_EQ(config.subscriptions, (std::vector<std::string>{"a1", "a3"}));
  EXPECT_EQ(config.designer_subscriptions.at("ada"), (std::vector<std::string>{"a1", "a3"}));
  EXPECT_EQ(config.selected_sources, (std::vector<std::string>{"news", "tech"}));
  EXPECT_EQ(config.profiles.front().designer_subscriptions.at("ada"), (std::vector<std::string>{"a1", "a3"}))
      << "the active preset takes the new selection";
}

TEST(MembershipTiersTest, SubscriptionsLeftEmptyBecomeEveryAllowedChannelOfTheDesigner) {
  const ThumbFeedWireIn sample = sample_bundle();
  Config config = following("ada", {"a2"});
  config.selected_sources = std::vector<std::string>{"news"};
  EXPECT_TRUE(apply_membership_tiers(config, sample, kNoTiers));
  EXPECT_EQ(config.subscriptions, (std::vector<std::string>{"a1", "a3"}));
  EXPECT_EQ(config.selected_sources, (std::vector<std::string>{"news"}));
}

TEST(MembershipTiersTest, ADesignerWithoutAnAllowedChannelGivesWayToTheFirstThatHasOne) {
  const ThumbFeedWireIn sample = sample_bundle();
  Config config = following("dee", {"d1"});
  EXPECT_TRUE(apply_membership_tiers(config, sample, kNoTiers));
  EXPECT_EQ(config.designer, "ada");
  EXPECT_EQ(config.subscriptions, (std::vector<std::string>{"a1", "a3"}));

  const ThumbFeedWireIn members_only = bundle({source("sport", {designer("dee", {channel("d1", "pro")})})});
  Config stuck = following("dee", {"d1"});
  EXPECT_TRUE(apply_membership_tiers(stuck, members_only, kNoTiers));
  EXPECT_FALSE(stuck.designer);
  EXPECT_TRUE(stuck.subscriptions.empty());
}

TEST(MembershipTiersTest, WithoutADesignerTheSubscriptionsGoAndAnUnknownDesignerIsLeftAlone) {
  const ThumbFeedWireIn sample = sample_bundle();
  Config config = english_config();
  config.subscriptions = {"a1"};
  EXPECT_TRUE(apply_membership_tiers(config, sample, kNoTiers));
  EXPECT_TRUE(config.subscriptions.empty());
  EXPECT_FALSE(apply_membership_tiers(config, sample, kNoTiers)) << "nothing left to drop";

  Config unknown = following("nobody", {"a2"});
  EXPECT_FALSE(apply_membership_tiers(unknown, sample, kNoTiers));
  EXPECT_EQ(unknown.subscriptions, (std::vector<std::string>{"a2"}));
}

}  // namespace
}  // namespace kivora::app
