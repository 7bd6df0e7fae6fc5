#include "src/app/designer_view.h"

#include <gtest/gtest.h>

#include "src/app/app_test_support.h"
#include "src/app/news_per_day.h"

namespace kivora::app {
namespace {

using namespace testing;

ThumbTag tag(std::string name, std::string title = "", std::string color = "") {
  ThumbTag made;
  made.name = std::move(name);
  made.title = std::move(title);
  made.color = std::move(color);
  return made;
}

ThumbItem preview(std::string thumb_url, std::string title) {
  ThumbItem made;
  made.thumb_url = std::move(thumb_url);
  made.title = std::move(title);
  return made;
}

std::vector<std::string> texts(const std::vector<const ThumbTag*>& tags) {
  std::vector<std::string> out;
  for (const ThumbTag* entry : tags) out.push_back(entry->name);
  return out;
}

TEST(NewsPerDayLabelTest, RoundsToWhatThePageShows) {
  const std::pair<std::optional<double>, std::string> cases[] = {
      {std::nullopt, ""}, {-1.0, ""},    {std::nan(""), ""}, {INFINITY, ""},  {-0.0, "0"},  {0.04, "0"},
      {0.05, "0.1"},      {0.2, "0.2"},  {2.34, "2.3"},      {9.94, "9.9"},   {9.95, "10"}, {12.4, "12"},
      {14.5, "15"},       {14.6, "15"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(news_per_day_label(value), expected) << (value ? std::to_string(*value) : "absent");
  }
}

TEST(DesignerViewTest, TagChipsFallBackToTheNameAndANeutralTone) {
  const ThumbTag plain = tag("art");
  const ThumbTag titled_tag = tag("art", "Art", "teal");
  const TagChip chip = tag_chip(&plain);
  EXPECT_EQ(chip.label, "art");
  EXPECT_EQ(chip.tone, "neutral");
  EXPECT_EQ(chip.description, "");
  const TagChip titled = tag_chip(&titled_tag);
  EXPECT_EQ(titled.label, "Art");
  EXPECT_EQ(titled.tone, "teal");
  EXPECT_EQ(tag_chip(nullptr), TagChip());
}

TEST(DesignerViewTest, CommonTagsAreThoseEveryChannelCarriesInTheFirstChannelsOrder) {
  ThumbChannel first = channel("c1");
  first.tags = {tag(""), tag("art"), tag("art"), tag("news"), tag("maps")};
  ThumbChannel second = channel("c2");
  second.tags = {tag("maps"), tag("art")};
  const ThumbFeedWireIn one = bundle({source("s", {designer("ada", {first})})});
  EXPECT_EQ(texts(common_designer_tags(designers_with_16x9_channels(one).front())),
            (std::vector<std::string>{"art", "news", "maps"}));
  const ThumbFeedWireIn two = bundle({source("s", {designer("ada", {first, second})})});
  EXPECT_EQ(texts(common_designer_tags(designers_with_16x9_channels(two).front())),
            (std::vector<std::string>{"art", "maps"}));
}

TEST(DesignerViewTest, LatestPreviewsGoByTheLastSegmentThenPositionThenPair) {
  ThumbChannel first = channel("c1");
  first.items = {preview("https://x/a/img20240102.jpg", "older"), preview("https://x/b/same.jpg", "first pair, second"),
                 preview("", "no thumbnail")};
  ThumbChannel second = channel("c2");
  second.items = {preview("https://x/c/same.jpg", "second pair, first"), preview("https://x/img20240105.jpg", "newer")};
  const ThumbFeedWireIn made = bundle({source("s", {designer("ada", {first, second})})});
  std::vector<std::string> titles;
  for (const ThumbItem* entry : latest_previews(designers_with_16x9_channels(made).front().pairs, 5)) {
    titles.push_back(entry->title);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"second pair, first", "first pair, second", "newer", "older"}));
}

// Two sources share the designer "ada"; "news" is in the group "daily", "tech" names no known
// group; a2 needs the tier "pro".
struct DesignerPage {
  DesignerPage() {
    config = english_config();
    ThumbChannel a1 = channel("a1");
    a1.tags = {tag("t1"), tag("t2"), tag("t3"), tag("t4"), tag("t5"), tag("t6")};
    a1.items = {preview("https://x/1.jpg", "one"), preview("https://x/2.jpg", "two")};
    ThumbChannel a2 = channel("a2", "pro");
    a2.min_tier_name = "Pro";
    ThumbFeedWireIn made = bundle({source("news", {designer("ada", {a1, a2})}, "daily"),
                                   source("tech", {designer("ada", {channel("a3")})}, "gone"),
                                   source("art", {designer("cy", {channel("c1", "pro")})})});
    ThumbGroup daily;
    daily.name = "daily";
    daily.title = "Daily";
    made.groups() = {daily};
    state.thumb = made;
    cache.download(state, "https://x/2.jpg");
    config.designer = "ada";
    config.subscriptions = {"a1", "a2", "c1"};
  }
  DesignerViews build(const std::vector<std::string>& tiers, base::FxHashSet<std::string> toggles = {}) {
    return build_designer_views(state, config, tiers, toggles, cache.dir());
  }

  ImageCache cache;
  State state;
  Config config;
};

TEST(DesignerViewTest, CardsCountTheirChannelsSubscriptionsAndTiers) {
  DesignerPage page;
  for (const auto& tiers : {kNoTiers, kPro}) {
    DesignerViews views = page.build(tiers);
    ASSERT_EQ(views.designers.size(), 2u);
    const DesignerCard& ada = views.designers[0];
    EXPECT_EQ(ada.name, "ada");
    EXPECT_EQ(ada.title, "ada title");
    EXPECT_EQ(ada.tier_label, "Pro");
    EXPECT_EQ(ada.channel_count, 3u);
    EXPECT_EQ(ada.subscribed_count, tiers.empty() ? 1u : 2u) << "a locked channel is never subscribed";
    EXPECT_FALSE(ada.locked);
    EXPECT_TRUE(ada.has_groups);
    EXPECT_TRUE(ada.is_current);
    EXPECT_EQ(ada.preview_count, 1u) << "only the downloaded thumbnail makes a tile";
    EXPECT_EQ(views.previews[ada.preview_start].title, "two");
    const DesignerCard& cy = views.designers[1];
    EXPECT_EQ(cy.locked, tiers.empty());
    EXPECT_FALSE(cy.has_groups);
    EXPECT_FALSE(cy.is_current);
  }
}

TEST(DesignerViewTest, SourceRowsAndGroupHeadersFollowTheBundlesGroups) {
  DesignerPage page;
  DesignerViews views = page.build(kNoTiers, {"__ungrouped__"});
  ASSERT_EQ(views.sources.size(), 4u);
  const SourceRow& a1 = views.sources[0];
  EXPECT_EQ(a1.group_key, "daily");
  EXPECT_EQ(a1.more_tags, 2u);
  EXPECT_EQ(a1.tags[3].label, "t4");
  EXPECT_TRUE(a1.subscribed);
  EXPECT_TRUE(views.sources[1].locked);
  EXPECT_EQ(views.sources[1].tier_label, "Pro");
  std::vector<std::pair<std::string, uint32_t>> keys;
  for (const SourceRow& row : views.sources) keys.emplace_back(std::string(row.group_key.view()), row.index_in_group);
  EXPECT_EQ(keys, (std::vector<std::pair<std::string, uint32_t>>{
                      {"daily", 0}, {"daily", 1}, {"__ungrouped__", 0}, {"", 0}}))
      << "cy has no groups; the count restarts per designer";

  ASSERT_EQ(views.groups.size(), 2u);
  EXPECT_EQ(views.groups[0].group_key, "daily");
  EXPECT_EQ(views.groups[0].title, "Daily");
  EXPECT_EQ(views.groups[0].channel_count, 2u);
  EXPECT_EQ(views.groups[0].subscribed_count, 1u);
  EXPECT_FALSE(views.groups[0].toggled);
  EXPECT_EQ(views.groups[1].group_key, "__ungrouped__");
  EXPECT_EQ(views.groups[1].title, "");
  EXPECT_TRUE(views.groups[1].toggled);
}

TEST(DesignerViewTest, NoBundleGivesNoDesigners) {
  State state;
  const DesignerViews views = build_designer_views(state, english_config(), kNoTiers, {}, "/nowhere");
  EXPECT_TRUE(views.designers.empty());
  EXPECT_TRUE(views.sources.empty());
}

}  // namespace
}  // namespace kivora::app
