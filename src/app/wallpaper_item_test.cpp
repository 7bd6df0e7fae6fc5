#include "src/app/wallpaper_item.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "src/app/app_test_support.h"
#include "src/app/source_selection.h"

namespace kivora::app {
namespace {

using namespace testing;

std::vector<std::string> ids(const std::vector<WallpaperItem>& items) {
  std::vector<std::string> out;
  for (const WallpaperItem& entry : items) out.push_back(entry.id());
  return out;
}

std::vector<std::string> sorted(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  return list;
}

ExternalFeedSource external_feed(std::string id, ExternalFeedKind kind, std::vector<std::string> selected = {}) {
  ExternalFeedSource feed;
  feed.id = std::move(id);
  feed.url = "https://feeds.example/" + feed.id;
  feed.kind = kind;
  feed.enabled = true;
  feed.selected_channels = std::move(selected);
  return feed;
}

// One channel of each kind, one item each, all downloaded: "bundle" (subscribed), "wide" and
// "tall" (custom subscriptions 16:9 and 9:16), "ext:ext_1:self" (an imported feed).
struct MixedSources {
  MixedSources() {
    config = english_config();
    config.subscriptions = {"bundle"};
    config.external_feeds = {external_feed("ext_1", ExternalFeedKind::Rss)};
    state.custom_subscriptions = {custom_subscription("wide"), custom_subscription("tall", "9:16")};
    for (const char* key : {"bundle", "wide", "tall", "ext:ext_1:self"}) {
      state.channels[key] = cached_channel({item(std::string("item-") + key)});
      cache.download_all(state, state.channels[key]);
    }
  }
  std::vector<std::string> listed() { return sorted(ids(build_wallpaper_items(state, config, cache.dir()))); }

  ImageCache cache;
  State state;
  Config config;
};

TEST(WallpaperItemsTest, TheOnlyModesAndTheCustomSubscriptionsDecideWhichChannelsFeedTheDesktop) {
  struct Case {
    const char* name;
    bool custom_only;
    bool external_only;
    std::optional<bool> tall_override;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"all modes off", false, false, std::nullopt, {"item-bundle", "item-ext:ext_1:self", "item-wide"}},
      {"portrait switched on", false, false, true,
       {"item-bundle", "item-ext:ext_1:self", "item-tall", "item-wide"}},
      {"custom only", true, false, std::nullopt, {"item-ext:ext_1:self", "item-wide"}},
      {"external only", false, true, true, {"item-ext:ext_1:self"}},
  };
  for (const Case& test : cases) {
    MixedSources sources;
    sources.config.custom_only_mode = test.custom_only;
    sources.config.external_only_mode = test.external_only;
    if (test.tall_override) sources.config.custom_desktop_overrides["tall"] = *test.tall_override;
    EXPECT_EQ(sources.listed(), test.expected) << test.name;
  }
}

TEST(WallpaperItemsTest, APlainBundleSubscriptionGivesOnlyItsLandscapeAndUnmarkedItems) {
  for (bool is_custom : {false, true}) {
    ImageCache cache;
    State state;
    Config config = english_config();
    config.subscriptions = {"chan"};
    state.channels["chan"] = cached_channel({item("square", hours_ago(1), "4:3"), item("wide", hours_ago(2), "16:9"),
                                             item("plain", hours_ago(3))},
                                            is_custom);
    cache.download_all(state, state.channels["chan"]);
    const auto expected = is_custom ? std::vector<std::string>{"square", "wide", "plain"}
                                    : std::vector<std::string>{"wide", "plain"};
    EXPECT_EQ(ids(build_wallpaper_items(state, config, cache.dir())), expected) << "is_custom " << is_custom;
  }
}

TEST(WallpaperItemsTest, ItemsAreListedOnceNewestFirstAndOnlyWithTheirImageDownloaded) {
  ImageCache cache;
  State state;
  Config config = english_config();
  config.subscriptions = {"a", "b"};
  const json::UtcTime same = hours_ago(5);
  state.channels["a"] = cached_channel({item("old", hours_ago(30)), item("undated-z"), item("tie-b", same),
                                        item("shared", hours_ago(2))});
  state.channels["b"] = cached_channel({item("undated-a"), item("tie-a", same), item("shared", hours_ago(1)),
                                        item("new", hours_ago(0.5)), item("not-yet", hours_ago(0.1))});
  for (const char* key : {"a", "b"}) {
    for (const FeedItem& entry : state.channels[key].feed.items) {
      if (entry.id != "not-yet") cache.download(state, entry.image);
    }
  }
  std::vector<WallpaperItem> items = build_wallpaper_items(state, config, cache.dir());
  EXPECT_EQ(ids(items), (std::vector<std::string>{"new", "shared", "tie-a", "tie-b", "old", "undated-a", "undated-z"}));
  auto shared = std::find_if(items.begin(), items.end(), [](const auto& entry) { return entry.id() == "shared"; });
  EXPECT_EQ(shared->channel_key, "a") << "the first channel in key order keeps a shared id";

  cache.download(state, item("not-yet").image);
  EXPECT_EQ(build_wallpaper_items(state, config, cache.dir()).front().id(), "not-yet");
}

TEST(WallpaperItemsTest, LabelsAndIconsComeFromTheBundleThatListsTheChannel) {
  ImageCache cache;
  State state;
  Config config = english_config();
  // The service's bundle lists "listed" under the source "news" with the designer "ada".
  ThumbChannel listed = channel("listed");
  listed.favicon = "https://img.example/listed-channel-icon.png";
  ThumbSource news = source("news", {designer("ada", {listed})});
  news.title = "Daily News";
  news.favicon = "https://img.example/news-icon.png";
  state.thumb = bundle({news});
  // An imported bundle ext_b lists "own" (with an icon of its own, not downloaded) and "plain".
  ThumbChannel own = channel("own");
  own.favicon = "https://img.example/own-icon.png";
  ThumbSource imported = source("imported", {designer("bo", {own, channel("plain")})});
  imported.favicon = "https://img.example/imported-icon.png";
  CachedExternalThumb stored;
  stored.feed = bundle({imported});
  state.external_thumbs["ext_b"] = stored;
  config.subscriptions = {"listed", "custom-combo"};
  config.external_feeds = {external_feed("ext_b", ExternalFeedKind::Bundle, {"own", "plain"})};

  auto add = [&](const std::string& key, const std::string& id, std::optional<std::string> feed_icon) {
    CachedChannel made = cached_channel({item(id)});
    made.feed.favicon = feed_icon;
    made.feed.source_name = "own name of " + key;
    state.channels[key] = made;
    cache.download_all(state, made);
  };
  add("listed", "from-listed", "https://img.example/feed-icon.png");
  add("ext:ext_b:own", "from-own", "https://img.example/feed-icon.png");
  add("ext:ext_b:plain", "from-plain", std::nullopt);
  add("custom-combo", "from-custom", "https://img.example/feed-icon.png");
  const auto news_icon = cache.download(state, "https://img.example/news-icon.png");
  const auto imported_icon = cache.download(state, "https://img.example/imported-icon.png");
  const auto feed_icon = cache.download(state, "https://img.example/feed-icon.png");
  cache.download(state, "https://img.example/listed-channel-icon.png");

  struct Expected {
    std::string source_label;
    std::optional<std::string> designer_label;
    std::optional<std::filesystem::path> icon;
    bool external;
  };
  const std::map<std::string, Expected> expected = {
      {"from-listed", {"Daily News", "ada title", news_icon, false}},
      {"from-own", {"imported", "bo title", std::nullopt, true}},  // its own icon is not downloaded
      {"from-plain", {"imported", "bo title", imported_icon, true}},
      {"from-custom", {"own name of custom-combo", std::nullopt, feed_icon, false}},
  };
  std::vector<WallpaperItem> items = build_wallpaper_items(state, config, cache.dir());
  ASSERT_EQ(items.size(), expected.size());
  for (const WallpaperItem& entry : items) {
    const Expected& want = expected.at(entry.id());
    EXPECT_EQ(entry.source_label, want.source_label) << entry.id();
    EXPECT_EQ(entry.designer_label, want.designer_label) << entry.id();
    EXPECT_EQ(entry.source_icon_path, want.icon) << entry.id();
    EXPECT_EQ(entry.external, want.external) << entry.id();
  }
}

TEST(WallpaperItemsTest, TheItemKeyIsTheArticleUnlessTheItemIsImported) {
  WallpaperItem entry;
  entry.item.id = "id-1";
  EXPECT_EQ(item_key(entry), "id-1");
  entry.item.external_url = "https://news.example/story";
  EXPECT_EQ(item_key(entry), "https://news.example/story");
  entry.external = true;
  EXPECT_EQ(item_key(entry), "id-1");
}

TEST(SourceSelectionTest, PruningDropsTheChannelsThatAreNoLongerSelected) {
  MixedSources sources;
  sources.config.subscriptions.clear();
  prune_channels(sources.state.channels, source_selection(sources.config, sources.state.custom_subscriptions));
  std::vector<std::string> kept;
  for (const auto& [key, unused] : sources.state.channels) kept.push_back(key);
  EXPECT_EQ(sorted(kept), (std::vector<std::string>{"ext:ext_1:self", "wide"}));
}

}  // namespace
}  // namespace kivora::app
