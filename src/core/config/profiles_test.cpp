#include <gtest/gtest.h>

#include "src/core/config/config.h"
#include "src/core/config/selection_test_support.h"

namespace kivora {
namespace {

using testing::kNoTiers;
using Strings = std::vector<std::string>;

Config with_presets() {
  Config config = testing::english_config();
  config.designer = "ada";
  config.subscriptions = {"a1"};
  config.selected_sources = Strings{"live"};
  config.designer_subscriptions = {{"ada", {"a1"}}};
  config.profiles = {SourceProfile{"one", "One", Strings{"news"}, {{"ada", {"a3"}}}},
                     SourceProfile{"two", "Two", std::nullopt, {{"bo", {"b1"}}}}};
  config.active_profile = "one";
  return config;
}

TEST(ProfilesTest, FirstApplyCreatesTheDefaultPresetFromTheLiveSelection) {
  Config config = testing::english_config();
  config.designer = "ada";
  config.subscriptions = {"a1", "a3"};
  config.selected_sources = Strings{};
  config.apply_active_profile();
  EXPECT_EQ(config.designer_subscriptions, (DesignerSubscriptions{{"ada", {"a1", "a3"}}})) << "remembered first";
  EXPECT_EQ(config.profiles, (std::vector<SourceProfile>{{"default", "", Strings{}, {{"ada", {"a1", "a3"}}}}}));
  EXPECT_EQ(config.active_profile, "default");

  Config again = config;
  again.apply_active_profile();
  EXPECT_EQ(again, config) << "a second apply changes nothing";
}

TEST(ProfilesTest, ApplyKeepsAnActivePresetAndRepairsAStaleOne) {
  Config config = with_presets();
  Config before = config;
  config.apply_active_profile();
  EXPECT_EQ(config, before) << "the live selection stays as it is, though the preset differs";

  config.active_profile = "gone";
  config.apply_active_profile();
  EXPECT_EQ(config.active_profile, "one");
  EXPECT_EQ(config.selected_sources, Strings{"news"});
  EXPECT_EQ(config.designer_subscriptions, (DesignerSubscriptions{{"ada", {"a3"}}}));
  EXPECT_EQ(config.designer, "ada");
  EXPECT_EQ(config.subscriptions, Strings{"a1"}) << "designer and subscriptions are not part of a preset";
  EXPECT_EQ(config.profiles, before.profiles) << "apply never stores";
}

TEST(ProfilesTest, StoreCopiesTheLiveSelectionIntoTheActivePresetOnly) {
  Config config = with_presets();
  config.store_active_profile();
  EXPECT_EQ(config.profiles[0], (SourceProfile{"one", "One", Strings{"live"}, {{"ada", {"a1"}}}}));
  EXPECT_EQ(config.profiles[1], with_presets().profiles[1]);

  config.active_profile = "gone";
  Config before = config;
  config.store_active_profile();
  EXPECT_EQ(config, before);
}

TEST(ProfilesTest, RememberNeverReplacesAndNeedsSomethingToRemember) {
  struct Case {
    std::optional<std::string> designer;
    Strings subscriptions;
    DesignerSubscriptions memory;
    DesignerSubscriptions remembered;
  } cases[] = {
      {"ada", {"a1"}, {}, {{"ada", {"a1"}}}},
      {"ada", {"a1"}, {{"ada", {}}}, {{"ada", {}}}},
      {"ada", {}, {}, {}},
      {std::nullopt, {"a1"}, {}, {}},
  };
  for (const Case& c : cases) {
    Config config = testing::english_config();
    config.designer = c.designer;
    config.subscriptions = c.subscriptions;
    config.designer_subscriptions = c.memory;
    config.remember_designer_subscriptions();
    EXPECT_EQ(config.designer_subscriptions, c.remembered);
  }
}

TEST(ProfilesTest, SwitchKeepsTheLiveSelectionWithThePresetItLeaves) {
  Config config = with_presets();
  config.designer_subscriptions = {{"ada", {"a1"}}, {"bo", {"b1"}}};
  EXPECT_TRUE(config.switch_profile(nullptr, "two", kNoTiers));
  EXPECT_EQ(config.profiles[0], (SourceProfile{"one", "One", Strings{"live"}, {{"ada", {"a1"}}, {"bo", {"b1"}}}}));
  EXPECT_EQ(config.active_profile, "two");
  EXPECT_EQ(config.selected_sources, std::nullopt);
  EXPECT_EQ(config.designer_subscriptions, (DesignerSubscriptions{{"bo", {"b1"}}}));
  EXPECT_EQ(config.subscriptions, Strings{}) << "two remembers nothing for ada";

  // Back again: one's memory for ada comes back without a bundle to check it against.
  EXPECT_TRUE(config.switch_profile(nullptr, "one", kNoTiers));
  EXPECT_EQ(config.subscriptions, Strings{"a1"});
}

TEST(ProfilesTest, SwitchDerivesTheDesignersChannelsFromTheBundle) {
  ThumbFeedWireIn bundle = testing::sample_bundle();
  Config config = with_presets();
  config.profiles[1].selected_sources = Strings{"tech"};
  EXPECT_TRUE(config.switch_profile(&bundle, "two", kNoTiers));
  EXPECT_EQ(config.subscriptions, Strings{"a3"});
  EXPECT_EQ(config.profiles[1].designer_subscriptions, (DesignerSubscriptions{{"bo", {"b1"}}, {"ada", {"a3"}}}))
      << "the derived list is stored in the new preset";
}

TEST(ProfilesTest, SwitchToTheActiveOrAnUnknownPreset) {
  Config config = with_presets();
  Config before = config;
  EXPECT_FALSE(config.switch_profile(nullptr, "one", kNoTiers));
  EXPECT_EQ(config, before);

  EXPECT_FALSE(config.switch_profile(nullptr, "gone", kNoTiers));
  EXPECT_EQ(config.active_profile, "one");
  EXPECT_EQ(config.profiles[0].selected_sources, Strings{"live"}) << "the live selection was stored first";
}

TEST(ProfilesTest, DeleteNeverRemovesTheLastPreset) {
  Config config = testing::english_config();
  EXPECT_FALSE(config.delete_profile(nullptr, "default", kNoTiers));
  EXPECT_EQ(config.profiles.size(), 1u) << "apply created it";
  EXPECT_EQ(config.active_profile, "default");
}

TEST(ProfilesTest, DeleteAnInactivePresetLeavesTheSelection) {
  Config config = with_presets();
  Config before = config;
  EXPECT_FALSE(config.delete_profile(nullptr, "gone", kNoTiers));
  EXPECT_EQ(config, before);
  EXPECT_TRUE(config.delete_profile(nullptr, "two", kNoTiers));
  before.profiles.pop_back();
  EXPECT_EQ(config, before);
}

TEST(ProfilesTest, DeleteTheActivePresetActivatesTheFirstRemaining) {
  ThumbFeedWireIn bundle = testing::sample_bundle();
  Config config = with_presets();
  config.profiles.push_back(SourceProfile{"three", "", Strings{"news"}, {}});
  config.active_profile = "two";
  EXPECT_TRUE(config.delete_profile(&bundle, "two", kNoTiers));
  ASSERT_EQ(config.profiles.size(), 2u);
  EXPECT_EQ(config.profiles[1].id, "three");
  EXPECT_EQ(config.active_profile, "one");
  EXPECT_EQ(config.selected_sources, Strings{"news"});
  EXPECT_EQ(config.subscriptions, Strings{"a1"}) << "global memory: the selected sources win";
  EXPECT_EQ(config.designer_subscriptions, (DesignerSubscriptions{{"ada", {"a1"}}}));
  EXPECT_EQ(config.profiles[0].designer_subscriptions, config.designer_subscriptions);
}

}  // namespace
}  // namespace kivora
