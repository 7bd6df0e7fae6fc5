#include "src/app/rotation.h"

#include <set>

#include <gtest/gtest.h>

#include "src/app/app_test_support.h"

namespace kivora::app {
namespace {

using namespace testing;

WallpaperItem wallpaper(std::string id, std::optional<json::UtcTime> published = std::nullopt, bool external = false) {
  WallpaperItem made;
  made.item = item(std::move(id), published);
  made.external = external;
  return made;
}

std::vector<std::string> ids(const std::vector<WallpaperItem>& items) {
  std::vector<std::string> out;
  for (const WallpaperItem& entry : items) out.push_back(entry.id());
  return out;
}

TEST(RotationPoolTest, RecentItemsFormThePoolAndEveryItemDoesWhenNoneIsRecent) {
  const json::UtcTime now{json::UtcTime::now().unix_secs, 500};
  const json::UtcTime cutoff{now.unix_secs - 24 * 3600, 500};
  const std::vector<WallpaperItem> items = {
      wallpaper("fresh", hours_ago(1)),
      wallpaper("at-cutoff", cutoff),
      wallpaper("just-before", json::UtcTime{cutoff.unix_secs, 499}),
      wallpaper("undated-bundle"),
      wallpaper("undated-imported", std::nullopt, true),
  };
  EXPECT_EQ(ids(published_since(items, 24, now)),
            (std::vector<std::string>{"fresh", "at-cutoff", "undated-imported"}));

  const std::vector<WallpaperItem> old_only = {wallpaper("old", hours_ago(100)), wallpaper("undated-bundle")};
  EXPECT_TRUE(published_since(old_only, 24, now).empty());
  EXPECT_EQ(ids(recent_or_all(old_only, 24, now)), (std::vector<std::string>{"old", "undated-bundle"}));
  EXPECT_TRUE(recent_or_all({}, 24, now).empty());
}

TEST(RotationPoolTest, EachStrategyPicksItsWallpaper) {
  const std::vector<WallpaperItem> pool = {wallpaper("A"), wallpaper("B"), wallpaper("C")};
  const std::unordered_map<std::string, uint32_t> counts = {{"A", 2}, {"B", 0}, {"C", 0}};
  struct Case {
    const char* name;
    Strategy strategy;
    std::optional<std::string> current;
    std::unordered_map<std::string, uint32_t> shown;
    std::string expected;
  };
  const Case cases[] = {
      {"least shown, ties to the newest", Strategy::LeastShown, std::nullopt, counts, "B"},
      {"least shown skips the current one", Strategy::LeastShown, "B", counts, "C"},
      {"least shown without counts", Strategy::LeastShown, std::nullopt, {}, "A"},
      {"sequential without a current one", Strategy::Sequential, std::nullopt, {}, "A"},
      {"sequential goes on to the next", Strategy::Sequential, "A", {}, "B"},
      {"sequential wraps around", Strategy::Sequential, "C", {}, "A"},
      {"sequential with a current one outside the pool", Strategy::Sequential, "Z", {}, "A"},
  };
  for (const Case& test : cases) {
    const WallpaperItem* picked = pick_by_strategy(pool, test.current, test.shown, test.strategy);
    ASSERT_NE(picked, nullptr) << test.name;
    EXPECT_EQ(picked->id(), test.expected) << test.name;
  }
}

TEST(RotationPoolTest, SequentialSkipsEveryCopyOfTheCurrentIdAfterIt) {
  const std::vector<WallpaperItem> pool = {wallpaper("A"), wallpaper("B"), wallpaper("B"), wallpaper("C")};
  EXPECT_EQ(pick_by_strategy(pool, "B", {}, Strategy::Sequential)->id(), "C");
}

TEST(RotationPoolTest, APoolOfTheCurrentWallpaperAloneGivesItAgainAndAnEmptyPoolNothing) {
  const std::vector<WallpaperItem> pool = {wallpaper("only")};
  for (Strategy strategy : {Strategy::LeastShown, Strategy::Sequential, Strategy::Random}) {
    EXPECT_EQ(pick_by_strategy(pool, "only", {}, strategy)->id(), "only");
    EXPECT_EQ(pick_by_strategy({}, "only", {}, strategy), nullptr);
  }
}

TEST(RotationPoolTest, RandomReachesEveryOtherWallpaperAndNeverTheCurrentOne) {
  const std::vector<WallpaperItem> pool = {wallpaper("A"), wallpaper("B"), wallpaper("C")};
  std::set<std::string> picked;
  for (int i = 0; i < 200; ++i) picked.insert(pick_by_strategy(pool, "B", {}, Strategy::Random)->id());
  EXPECT_EQ(picked, (std::set<std::string>{"A", "C"}));
}

}  // namespace
}  // namespace kivora::app
