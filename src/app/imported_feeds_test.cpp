#include "src/app/imported_feeds.h"

#include <gtest/gtest.h>

#include "src/core/config/selection_test_support.h"

namespace kivora::app {
namespace {

using namespace kivora::testing;

ThumbFeedWireIn pack(std::vector<ThumbChannel> channels) { return bundle({source("s", {designer("d", channels)})}); }

TEST(ImportedFeedsTest, VariantsOfOneAddressShareTheImportId) {
  const std::string id = external_feed_id("https://Feeds.Example/rss.xml#latest");
  EXPECT_EQ(id, external_feed_id("  https://feeds.example/rss.xml "));
  EXPECT_EQ(id.size(), 20u);
  EXPECT_TRUE(id.starts_with("ext_"));
  EXPECT_NE(id, external_feed_id("https://feeds.example/other.xml"));
  EXPECT_EQ(external_feed_id(" not an address "), external_feed_id("not an address"));
}

TEST(ImportedFeedsTest, OnlyChannelsThatAreAllPortraitDoNotSuitTheDesktop) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{}, true},           {{"16:9"}, true},        {{"1:1"}, true},          {{"16:9", "9:16"}, true},
      {{"9:16"}, false},    {{"9:16", "3:4"}, false}, {{" 9 : +16 "}, false},  {{"0:16"}, true},
      {{"tall"}, true},     {{"9:16:2"}, true},
  };
  for (const auto& [ratios, suits] : cases) {
    EXPECT_EQ(channel_suits_desktop(channel("c", std::nullopt, ratios)), suits) << ::testing::PrintToString(ratios);
  }
}

TEST(ImportedFeedsTest, ABundleStartsWithTheChannelsForEveryoneOnTheDesktopAndKeepsTheUsersChoiceLater) {
  Config config = english_config();
  upsert_imported_bundle(config, "ext_1", "https://a.example/b.json", "Pack",
                         pack({channel("wide"), channel("tall", std::nullopt, {"9:16"}), channel("members", "pro"),
                               channel("other")}),
                         true);
  ASSERT_EQ(config.external_feeds.size(), 1u);
  ExternalFeedSource& feed = config.external_feeds[0];
  EXPECT_EQ(feed.kind, ExternalFeedKind::Bundle);
  EXPECT_EQ(feed.selected_channels, (std::vector<std::string>{"wide", "other"}));
  EXPECT_EQ(feed.known_channels, (std::vector<std::string>{"wide", "tall", "members", "other"}));

  feed.selected_channels = {"wide"};  // the user switched "other" off
  feed.enabled = false;
  upsert_imported_bundle(config, "ext_1", "https://a.example/b2.json", "",
                         pack({channel("wide"), channel("other"), channel("new"), channel("new-tall", std::nullopt, {"9:16"})}),
                         true);
  ASSERT_EQ(config.external_feeds.size(), 1u);
  EXPECT_EQ(feed.selected_channels, (std::vector<std::string>{"wide", "new"}));
  EXPECT_EQ(feed.known_channels, (std::vector<std::string>{"wide", "other", "new", "new-tall"}));
  EXPECT_EQ(feed.title, "Pack") << "an empty title keeps the old one";
  EXPECT_EQ(feed.url, "https://a.example/b2.json");
  EXPECT_TRUE(feed.enabled);
}

TEST(ImportedFeedsTest, ABundleOfPortraitChannelsStartsWithAllOfThemSelected) {
  Config config = english_config();
  upsert_imported_bundle(config, "ext_2", "https://a.example/tall.json", "Tall",
                         pack({channel("t1", std::nullopt, {"9:16"}), channel("t2", std::nullopt, {"9:16"})}), true);
  EXPECT_EQ(config.external_feeds[0].selected_channels, (std::vector<std::string>{"t1", "t2"}));
}

TEST(ImportedFeedsTest, ASingleFeedImportedAgainIsUpdatedInPlace) {
  Config config = english_config();
  upsert_imported_feed(config, "ext_3", "https://a.example/rss", ExternalFeedKind::Rss, "Blog", true);
  config.external_feeds[0].selected_channels = {"stale"};
  upsert_imported_feed(config, "ext_3", "https://a.example/feed.json", ExternalFeedKind::Channel, "Blog 2", true);
  ASSERT_EQ(config.external_feeds.size(), 1u);
  const ExternalFeedSource& feed = config.external_feeds[0];
  EXPECT_EQ(feed.kind, ExternalFeedKind::Channel);
  EXPECT_EQ(feed.title, "Blog 2");
  EXPECT_TRUE(feed.selected_channels.empty());
  EXPECT_TRUE(feed.enabled);
}

}  // namespace
}  // namespace kivora::app
