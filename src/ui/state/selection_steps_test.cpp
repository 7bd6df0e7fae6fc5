/*
 * Checks the configuration steps directly on Config values, with no shared context or locks
 * involved. The text helpers come first, then the preset steps that rely on them, then the channel
 * steps for the catalogue and for imported bundles. Several tests make a series of calls on one
 * Config, so later expectations depend on the calls before them and their order matters.
 */
#include "src/ui/state/selection_steps.h"

#include <gtest/gtest.h>

#include "src/core/config/selection_test_support.h"

namespace kivora::ui::state {
namespace {

using namespace kivora::testing;
using Strings = std::vector<std::string>;

// The cases cover joiners trimmed at the ends but kept inside, and names that leave nothing: one
// entirely non-ASCII and one made only of "_".
TEST(ProfileSlugTest, KeepsLettersDigitsAndJoiners) {
  const std::pair<const char*, const char*> cases[] = {
      {"My Mix!", "my_mix"}, {"  -a-b_c- ", "a_b_c"},         {"R2D2", "r2d2"},
      {"日本語", ""},        {"Café au lait", "caf_au_lait"}, {"__", ""},
  };
  for (const auto& [name, slug] : cases) EXPECT_EQ(profile_slug(name), slug) << name;
}

TEST(TrimWhiteSpaceTest, TrimsUnicodeWhiteSpaceAtBothEnds) {
  // The ideographic space U+3000 and the no-break space U+00A0 take several bytes in UTF-8, so a
  // trim by single bytes would miss them.
  EXPECT_EQ(trim_white_space("\u3000 a b\t\u00a0"), "a b");
  EXPECT_EQ(trim_white_space(" \n "), "");
}

TEST(CreateProfileTest, GivesEachPresetAnIdOfItsOwn) {
  Config config = english_config();
  ASSERT_TRUE(create_profile(config, nullptr, "My Mix!"));
  ASSERT_TRUE(create_profile(config, nullptr, " My Mix! "));
  // This name and the next have an empty slug, so both fall back to "preset" and the second takes
  // "preset_2".
  ASSERT_TRUE(create_profile(config, nullptr, "日本"));
  ASSERT_TRUE(create_profile(config, nullptr, "中文"));
  EXPECT_FALSE(create_profile(config, nullptr, " \u3000"));
  Strings ids;
  for (const SourceProfile& profile : config.profiles) ids.push_back(profile.id);
  // The refused blank name adds no entry, and the last preset created is the active one.
  EXPECT_EQ(ids, (Strings{"default", "my_mix", "my_mix_2", "preset", "preset_2"}));
  // Only the id gets a suffix; the second preset keeps the same display name, without its outer
  // blanks.
  EXPECT_EQ(config.profiles[2].name, "My Mix!");
  EXPECT_EQ(config.active_profile, "preset_2");
}

TEST(CreateProfileTest, StartsWithTheLiveSelectionWhichThePresetLeftKeepsToo) {
  const ThumbFeedWireIn catalogue = sample_bundle();
  Config config = english_config();
  // A designer and a subscription are what create_profile needs, together with the catalogue, to
  // work out the source list; a3 leads to "tech".
  config.designer = "ada";
  config.subscriptions = {"a3"};
  ASSERT_TRUE(create_profile(config, &catalogue, "Work"));
  ASSERT_EQ(config.profiles.size(), 2u);
  // Index 0 is the preset being left and 1 the new one; equal lists show that the sources were
  // worked out before either was stored.
  EXPECT_EQ(config.profiles[0].selected_sources, (Strings{"tech"}));
  EXPECT_EQ(config.profiles[1].selected_sources, (Strings{"tech"}));
  EXPECT_EQ(config.profiles[1].designer_subscriptions.at("ada"), (Strings{"a3"}));
}

TEST(RenameProfileTest, RenamesButKeepsTheId) {
  Config config = english_config();
  ASSERT_TRUE(create_profile(config, nullptr, "Old"));
  // Both refusals come before the successful call, so the name checked at the end can only come
  // from that call.
  EXPECT_FALSE(rename_profile(config, "old", "   "));
  EXPECT_FALSE(rename_profile(config, "missing", "New"));
  ASSERT_TRUE(rename_profile(config, "old", " New "));
  EXPECT_EQ(config.profiles[1].id, "old");
  EXPECT_EQ(config.profiles[1].name, "New");
}

TEST(GroupChannelsTest, PicksTheDesignersChannelsOfOneGroup) {
  ThumbFeedWireIn catalogue = bundle({
      source("news", {designer("ada", {channel("a1"), channel("a2", "pro")})}, "daily"),
      source("tech", {designer("ada", {channel("a3")})}, "unknown-group"),
      source("art", {designer("bo", {channel("b1")})}),
  });
  // Only "daily" becomes a known group. That makes ada grouped through "news", while her source
  // "tech" with its unlisted group falls under "__ungrouped__".
  catalogue.groups().emplace_back().name = "daily";
  // Channel a2 asks for the tier "pro", so it is left out without tiers and joins a1 once that
  // tier is held.
  EXPECT_EQ(group_channels(&catalogue, "ada", "daily", true, kNoTiers), (Strings{"a1"}));
  EXPECT_EQ(group_channels(&catalogue, "ada", "daily", true, kPro), (Strings{"a1", "a2"}));
  EXPECT_EQ(group_channels(&catalogue, "ada", "daily", false, kNoTiers), (Strings{"a1", "a2"}))
      << "switching off takes every channel, whatever its tier";
  EXPECT_EQ(group_channels(&catalogue, "ada", "__ungrouped__", true, kNoTiers), (Strings{"a3"}));
  EXPECT_EQ(group_channels(&catalogue, "bo", "", true, kNoTiers), (Strings{"b1"}))
      << "a designer whose sources name no known group has the one key \"\"";
  EXPECT_TRUE(group_channels(&catalogue, "nobody", "", true, kNoTiers).empty());
  EXPECT_TRUE(group_channels(nullptr, "ada", "daily", true, kNoTiers).empty());
}

TEST(SetBundleChannelsTest, ChangesOnlyTheSelectionOfABundle) {
  // All the calls below share this config, so each expected list builds on the one before.
  Config config = english_config();
  ExternalFeedSource bundle_feed = imported_feed("ext_b", "https://b.example/", ExternalFeedKind::Bundle);
  bundle_feed.selected_channels = {"x", "y"};
  bundle_feed.known_channels = {"x", "y"};
  config.external_feeds = {bundle_feed, imported_feed("ext_c", "https://c.example/", ExternalFeedKind::Channel)};

  EXPECT_FALSE(set_bundle_channels(config, "ext_b", {"x", "y"}, true)) << "all selected already";
  EXPECT_TRUE(set_bundle_channels(config, "ext_b", {"z"}, true));
  EXPECT_EQ(config.external_feeds[0].selected_channels, (Strings{"x", "y", "z"}));
  EXPECT_EQ(config.external_feeds[0].known_channels, (Strings{"x", "y", "z"}));
  EXPECT_TRUE(set_bundle_channels(config, "ext_b", {"x", "z"}, false));
  EXPECT_EQ(config.external_feeds[0].selected_channels, (Strings{"y"}));
  // Still three channels after x and z were switched off, since only the selection shrinks.
  EXPECT_EQ(config.external_feeds[0].known_channels, (Strings{"x", "y", "z"}));
  EXPECT_FALSE(set_bundle_channels(config, "ext_c", {"q"}, true)) << "not a bundle";
  EXPECT_FALSE(set_bundle_channels(config, "ext_missing", {"q"}, true));
}

}  // namespace
}  // namespace kivora::ui::state
