#include "src/core/config/desktop_sources.h"

#include <gtest/gtest.h>

#include "src/core/config/selection_test_support.h"

namespace kivora::app {
namespace {

ExternalFeedSource feed(std::string id, ExternalFeedKind kind, bool enabled, std::vector<std::string> selected = {}) {
  ExternalFeedSource made;
  made.id = std::move(id);
  made.kind = kind;
  made.enabled = enabled;
  made.selected_channels = std::move(selected);
  return made;
}

CustomSubscription custom(std::string combo_uuid, bool enabled, std::string status, std::string aspect_ratio) {
  CustomSubscription made;
  made.combo_uuid = std::move(combo_uuid);
  made.enabled = enabled;
  made.status = std::move(status);
  made.aspect_ratio = std::move(aspect_ratio);
  return made;
}

TEST(LandscapeAspectTest, TwoNumbersWidestFirst) {
  struct Case {
    const char* text;
    bool landscape;
  } cases[] = {
      {"16:9", true},           {" 16:9\t", true},  {"+16:+9", true},        {"4294967295:1", true},
      {"9:16", false},          {"1:1", false},     {"16:0", false},         {"0:0", false},
      {"4294967296:1", false},  {"16x9", false},    {"16:9:1", false},       {"16 : 9", false},
      {"-16:9", false},         {"++16:9", false},  {":9", false},           {"16:", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(landscape_aspect(c.text), c.landscape) << c.text;
}

TEST(ChannelLockFlagTest, EnabledUnlockedSubscriptionsFollowTheOverrideElseTheirShape) {
  Config config = testing::english_config();
  config.custom_desktop_overrides = {{"on", true}, {"off", false}};
  struct Case {
    CustomSubscription subscription;
    bool on_desktop;
  } cases[] = {
      {custom("none", true, "active", "16:9"), true},
      {custom("none", true, "paused", "9:16"), false},
      {custom("on", true, "quota_low", "9:16"), true},
      {custom("off", true, "active", "16:9"), false},
      {custom("on", false, "active", "16:9"), false},
      {custom("on", true, "tier_locked", "16:9"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(channel_lock_flag(config, c.subscription), c.on_desktop)
        << c.subscription.combo_uuid << " " << c.subscription.status;
  }
}

TEST(ExternalSourceKeysTest, EnabledFeedsOnly) {
  Config config = testing::english_config();
  config.external_feeds = {
      feed("c", ExternalFeedKind::Channel, true),     feed("r", ExternalFeedKind::Rss, true, {"ignored"}),
      feed("b", ExternalFeedKind::Bundle, true, {"x", "y"}), feed("e", ExternalFeedKind::Bundle, true),
      feed("off", ExternalFeedKind::Channel, false),  feed("offb", ExternalFeedKind::Bundle, false, {"x"}),
  };
  EXPECT_EQ(external_source_keys(config),
            (base::FxHashSet<std::string>{"ext:c:self", "ext:r:self", "ext:b:x", "ext:b:y"}));
}

TEST(HasActiveSourcesTest, TruthTable) {
  enum Mode { Normal, CustomOnly, ExternalOnly };
  struct Case {
    Mode mode;
    bool designer, custom, external;
    bool active;
  } cases[] = {
      {Normal, false, false, false, false},      {Normal, true, false, false, true},
      {Normal, false, true, false, true},        {Normal, false, false, true, true},
      {CustomOnly, true, false, false, false},   {CustomOnly, false, true, false, true},
      {CustomOnly, false, false, true, true},    {CustomOnly, true, true, true, true},
      {ExternalOnly, true, true, false, false},  {ExternalOnly, false, false, true, true},
  };
  for (const Case& c : cases) {
    Config config = testing::english_config();
    config.custom_only_mode = c.mode == CustomOnly;
    config.external_only_mode = c.mode == ExternalOnly;
    if (c.designer) config.designer = "ada";
    // Feeds and subscriptions that never count stand beside the one that may.
    config.external_feeds = {feed("b", ExternalFeedKind::Bundle, true), feed("c", ExternalFeedKind::Channel, false)};
    if (c.external) config.external_feeds.push_back(feed("r", ExternalFeedKind::Rss, true));
    std::vector<CustomSubscription> subscriptions = {custom("p", true, "active", "9:16"),
                                                     custom("l", true, "tier_locked", "16:9")};
    if (c.custom) subscriptions.push_back(custom("x", true, "active", "16:9"));
    EXPECT_EQ(config.has_active_sources(subscriptions), c.active)
        << c.mode << " designer " << c.designer << " custom " << c.custom << " external " << c.external;
  }
}

TEST(ExternalFeedOperationsTest, RemoveEveryMatchAndLeaveExternalOnlyWithNoFeed) {
  Config config = testing::english_config();
  config.external_feeds = {feed("a", ExternalFeedKind::Rss, true), feed("b", ExternalFeedKind::Rss, true),
                           feed("a", ExternalFeedKind::Channel, false)};
  config.external_only_mode = true;
  EXPECT_TRUE(config.remove_external_feed("a"));
  ASSERT_EQ(config.external_feeds.size(), 1u);
  EXPECT_EQ(config.external_feeds[0].id, "b");
  EXPECT_TRUE(config.external_only_mode);
  EXPECT_FALSE(config.remove_external_feed("A"));
  EXPECT_TRUE(config.remove_external_feed("b"));
  EXPECT_FALSE(config.external_only_mode);

  config.external_only_mode = true;
  EXPECT_FALSE(config.remove_external_feed("b"));
  EXPECT_FALSE(config.external_only_mode) << "an empty list switches it off even when nothing was removed";
}

TEST(ExternalFeedOperationsTest, EnableTheFirstMatchOnly) {
  Config config = testing::english_config();
  config.external_feeds = {feed("a", ExternalFeedKind::Rss, false), feed("a", ExternalFeedKind::Rss, false)};
  EXPECT_TRUE(config.set_external_feed_enabled("a", true));
  EXPECT_TRUE(config.external_feeds[0].enabled);
  EXPECT_FALSE(config.external_feeds[1].enabled);
  EXPECT_FALSE(config.set_external_feed_enabled("a", true)) << "unchanged";
  EXPECT_FALSE(config.set_external_feed_enabled("zz", true));
}

TEST(CustomDesktopOverrideTest, ReturnsTheFlagItReplaced) {
  Config config = testing::english_config();
  EXPECT_EQ(config.set_custom_desktop_override("c", false), std::nullopt);
  EXPECT_EQ(config.set_custom_desktop_override("c", true), false);
  EXPECT_EQ(config.set_custom_desktop_override("c", true), true);
  EXPECT_EQ(config.custom_desktop_overrides, (std::unordered_map<std::string, bool>{{"c", true}}));
}

}  // namespace
}  // namespace kivora::app
