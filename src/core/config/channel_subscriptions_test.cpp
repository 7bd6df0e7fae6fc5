#include <gtest/gtest.h>

#include "src/core/config/config.h"
#include "src/core/config/selection_test_support.h"

namespace kivora {
namespace {

using testing::kNoTiers;
using testing::kPro;
using Strings = std::vector<std::string>;

Config following_ada() {
  Config config = testing::english_config();
  config.designer = "ada";
  config.subscriptions = {"a1"};
  config.apply_active_profile();
  return config;
}

TEST(SetChannelsSubscribedTest, NothingToDoChangesNothing) {
  const ThumbFeedWireIn bundle = testing::sample_bundle();
  Config config = testing::english_config();
  Config before = config;
  EXPECT_FALSE(config.set_channels_subscribed(&bundle, {"a2", "d1"}, true, kNoTiers)) << "both need a tier";
  EXPECT_FALSE(config.set_channels_subscribed(&bundle, {}, true, kNoTiers));
  EXPECT_FALSE(config.set_channels_subscribed(&bundle, {}, false, kNoTiers));
  EXPECT_EQ(config, before) << "not even the default preset was made";
}

TEST(SetChannelsSubscribedTest, SwitchingOnAddsTheChannelsAndTheirSources) {
  const ThumbFeedWireIn bundle = testing::sample_bundle();
  Config config = following_ada();
  EXPECT_TRUE(config.set_channels_subscribed(&bundle, {"a3", "a2", "a3", "zz"}, true, kNoTiers));
  EXPECT_EQ(config.subscriptions, (Strings{"a1", "a3", "zz"})) << "a2 needs a tier; a3 once; zz is not in the bundle";
  EXPECT_EQ(config.selected_sources, (Strings{"news", "tech"})) << "made from a1 first, then tech for a3";
  EXPECT_EQ(config.designer_subscriptions, (DesignerSubscriptions{{"ada", {"a1", "a3", "zz"}}}));
  EXPECT_EQ(config.profiles[0].selected_sources, config.selected_sources);
  EXPECT_EQ(config.profiles[0].designer_subscriptions, config.designer_subscriptions);

  EXPECT_TRUE(config.set_channel_subscribed(&bundle, "a2", true, kPro));
  EXPECT_EQ(config.subscriptions, (Strings{"a1", "a3", "zz", "a2"}));
  EXPECT_EQ(config.selected_sources, (Strings{"news", "tech"}));
}

TEST(SetChannelsSubscribedTest, SwitchingOffRemovesTheChannelAndItsFirstSource) {
  const ThumbFeedWireIn bundle = testing::sample_bundle();
  Config config = following_ada();
  config.subscriptions = {"a1", "a3", "a1"};
  config.selected_sources = Strings{"tech", "news", "tech"};
  EXPECT_TRUE(config.set_channel_subscribed(&bundle, "a3", false, kNoTiers));
  EXPECT_EQ(config.subscriptions, (Strings{"a1", "a1"}));
  EXPECT_EQ(config.selected_sources, Strings{"news"});

  EXPECT_TRUE(config.set_channel_subscribed(&bundle, "a3", true, kNoTiers));
  EXPECT_EQ(config.selected_sources, (Strings{"news", "tech"})) << "back at the end";
}

TEST(SetChannelsSubscribedTest, WithoutBundleEveryUuidCountsAndSourcesStay) {
  Config config = following_ada();
  EXPECT_TRUE(config.set_channels_subscribed(nullptr, {"a2", "d1"}, true, kNoTiers));
  EXPECT_EQ(config.subscriptions, (Strings{"a1", "a2", "d1"}));
  EXPECT_EQ(config.selected_sources, std::nullopt);

  Config nobody = testing::english_config();
  EXPECT_TRUE(nobody.set_channels_subscribed(nullptr, {"x"}, true, kNoTiers));
  EXPECT_EQ(nobody.subscriptions, Strings{"x"});
  EXPECT_TRUE(nobody.designer_subscriptions.empty()) << "no designer to remember it for";
}

}  // namespace
}  // namespace kivora
