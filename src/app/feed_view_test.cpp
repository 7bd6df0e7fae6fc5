#include "src/app/feed_view.h"

#include <gtest/gtest.h>

#include "src/app/app_test_support.h"

namespace kivora::app {
namespace {

using namespace testing;
using kivora::testing::imported_feed;

TEST(FeedViewTest, TheHostIsTheAddressesHostOrTheWholeTextWhenItHasNone) {
  EXPECT_EQ(feed_host("https://News.Example:8443/feed.xml#top"), "news.example");
  EXPECT_EQ(feed_host("not an address"), "not an address");
}

TEST(FeedViewTest, AFeedNeverFetchedShowsWhatTheConfigurationKnows) {
  State state;
  Config config = english_config();
  ExternalFeedSource rss = imported_feed("ext_r", "https://blog.example/rss", ExternalFeedKind::Rss);
  ExternalFeedSource bundle_feed = imported_feed("ext_b", "https://pack.example/thumb.json", ExternalFeedKind::Bundle);
  bundle_feed.title = "My pack";
  bundle_feed.selected_channels = {"u1"};
  bundle_feed.known_channels = {"u1", "u2", "u3"};
  config.external_feeds = {rss, bundle_feed};
  const FeedViews views = build_feed_views(state, config, "/nowhere");
  ASSERT_EQ(views.channels.size(), 1u);
  const FeedChannelRow& row = views.channels[0];
  EXPECT_EQ(row.title, "blog.example");
  EXPECT_EQ(row.subtitle, "blog.example");
  EXPECT_EQ(row.detail, "");
  EXPECT_EQ(row.item_count, 0u);
  EXPECT_TRUE(row.is_rss);
  ASSERT_EQ(views.bundles.size(), 1u);
  const FeedBundleCard& card = views.bundles[0];
  EXPECT_EQ(card.title, "My pack");
  EXPECT_EQ(card.host, "pack.example");
  EXPECT_EQ(card.selected_count, 1u);
  EXPECT_EQ(card.channel_count, 3u);
  EXPECT_TRUE(card.channels.empty());
}

TEST(FeedViewTest, AFetchedChannelShowsItsOwnTitleAndWhatItIs) {
  struct Case {
    std::string description;
    std::string designer_title;
    std::string aspect;
    std::string resolution;
    std::string subtitle;
    std::string detail;
  };
  const Case cases[] = {
      {"", "Ada", " 16:9 ", "", "feeds.example · Ada", "16:9"},
      {"Maps daily", "Ada", "16:9", "4K", "feeds.example · Maps daily", "16:9 · 4K"},
      {"", "", "", "2K", "feeds.example", "2K"},
  };
  for (const Case& test : cases) {
    State state;
    Config config = english_config();
    config.external_feeds = {imported_feed("ext_c", "https://feeds.example/c.json", ExternalFeedKind::Channel)};
    CachedChannel cached = cached_channel({item("a"), item("b")});
    cached.feed.title = "Channel title";
    cached.feed.description = test.description;
    cached.feed.designer_title = test.designer_title;
    cached.feed.aspect_ratio = test.aspect;
    cached.feed.resolution = test.resolution;
    cached.feed.tags = {ThumbTag{"maps", "", std::nullopt, ""}};
    state.channels["ext:ext_c:self"] = cached;
    const FeedChannelRow row = build_feed_views(state, config, "/nowhere").channels.at(0);
    EXPECT_EQ(row.title, "Channel title");
    EXPECT_EQ(row.subtitle, test.subtitle);
    EXPECT_EQ(row.detail, test.detail);
    EXPECT_EQ(row.item_count, 2u);
    EXPECT_EQ(row.tags[0].label, "maps");
    EXPECT_EQ(row.tags[1].label, "");
  }
}

TEST(FeedViewTest, AFetchedBundleListsItsChannelsAndDesigners) {
  ImageCache cache;
  State state;
  Config config = english_config();
  ExternalFeedSource feed = imported_feed("ext_b", "https://pack.example/thumb.json", ExternalFeedKind::Bundle);
  feed.selected_channels = {"u2"};
  config.external_feeds = {feed};
  ThumbChannel nameless = channel("u1");
  nameless.name = "plain name";
  ThumbChannel own_icon = channel("u2");
  own_icon.title = "Titled";
  own_icon.favicon = "https://img.example/own.png";
  ThumbSource untitled = source("s1", {designer("ada", {nameless}), designer("bo", {own_icon})}, "g");
  untitled.favicon = "https://img.example/source.png";
  untitled.avg_daily_news = 2.34;
  ThumbFeedWireIn made = bundle({untitled, source("s2", {designer("ada", {channel("u3")})})});
  made.groups() = {ThumbGroup{"g", "Group G", std::nullopt}};
  CachedExternalThumb stored;
  stored.title = "Pack";
  stored.description = "Pictures";
  stored.feed = made;
  state.external_thumbs["ext_b"] = stored;
  const auto source_icon = cache.download(state, "https://img.example/source.png");

  const FeedBundleCard card = build_feed_views(state, config, cache.dir()).bundles.at(0);
  EXPECT_EQ(card.title, "Pack");
  EXPECT_EQ(card.description, "Pictures");
  ASSERT_EQ(card.designers.size(), 2u);
  EXPECT_EQ(card.designers[0].name, "ada");
  EXPECT_EQ(card.designers[1].title, "bo title");
  ASSERT_EQ(card.channels.size(), 3u);
  EXPECT_EQ(card.channels[0].label, "plain name") << "no channel title, no source title";
  EXPECT_EQ(card.channels[0].group_title, "Group G");
  EXPECT_EQ(card.channels[0].news_per_day, "2.3");
  EXPECT_EQ(card.channels[0].favicon, source_icon.string());
  EXPECT_EQ(card.channels[1].label, "Titled");
  EXPECT_EQ(card.channels[1].favicon, "") << "its own icon is not downloaded";
  EXPECT_TRUE(card.channels[1].selected);
  EXPECT_EQ(card.selected_count, 1u);
  EXPECT_EQ(card.channel_count, 3u);
}

}  // namespace
}  // namespace kivora::app
