#include "src/core/source_groups/source_groups.h"

#include <gtest/gtest.h>

#include "src/core/feed/thumb_channel.h"
#include "src/core/feed/thumb_feed.h"

namespace kivora::app {
namespace {

using Pair = SourceChannelPair<ThumbSource, ThumbChannel>;

ThumbSource source(std::optional<std::string> group) {
  ThumbSource made;
  made.group = std::move(group);
  return made;
}

ThumbChannel channel(std::string uuid, std::optional<std::string> min_tier) {
  ThumbChannel made;
  made.uuid = std::move(uuid);
  made.min_tier = std::move(min_tier);
  return made;
}

TEST(GroupKeyTest, OnlyGroupsTheBundleListsCount) {
  KnownGroups known = {"tech", "__ungrouped__"};
  EXPECT_EQ(group_key(known, source("tech")), "tech");
  EXPECT_EQ(group_key(known, source("news")), "__ungrouped__") << "the bundle lists no group named news";
  EXPECT_EQ(group_key(known, source(std::nullopt)), "__ungrouped__");
  EXPECT_EQ(group_key(known, source("__ungrouped__")), group_key(known, source(std::nullopt)));
  EXPECT_EQ(group_key(known, source("Tech")), "__ungrouped__") << "exact bytes";

  ThumbSource tech = source("tech"), plain = source(std::nullopt);
  ThumbChannel any = channel("c", std::nullopt);
  EXPECT_TRUE(in_group(known, "tech", Pair{&tech, &any}));
  EXPECT_FALSE(in_group(known, "tech", Pair{&plain, &any}));
  EXPECT_TRUE(is_ungrouped(known, Pair{&plain, &any}));
  EXPECT_FALSE(is_ungrouped(known, Pair{&tech, &any}));
}

TEST(GroupChannelIdsTest, PicksTheGroupsUsableChannelsInPairOrder) {
  KnownGroups known = {"tech", "world"};
  ThumbSource tech = source("tech"), world = source("world"), loose = source("gone");
  ThumbChannel free_a = channel("a", std::nullopt), pro_b = channel("b", "pro"), plus_c = channel("c", "plus"),
               free_d = channel("d", std::nullopt), free_e = channel("e", std::nullopt);
  std::vector<Pair> pairs = {{&tech, &free_a}, {&world, &free_d}, {&tech, &pro_b},
                             {&tech, &plus_c}, {&loose, &free_e}};

  struct Case {
    bool grouped;
    const char* target;
    bool any_tier;
    std::vector<std::string> held;
    std::vector<std::string> ids;
  } cases[] = {
      {true, "tech", false, {}, {"a"}},
      {true, "tech", true, {}, {"a", "b", "c"}},
      {true, "tech", false, {"pro"}, {"a", "b"}},
      {true, "tech", false, {"PRO"}, {"a"}},  // tiers match exactly
      {true, "__ungrouped__", true, {}, {"e"}},
      {true, "", true, {}, {}},
      // A designer without groups: only "" matches, and then every pair does.
      {false, "", false, {"plus"}, {"a", "d", "c", "e"}},
      {false, "tech", true, {}, {}},
  };
  for (const auto& c : cases) {
    GroupChannelFilter filter{&known, c.grouped, c.target, c.any_tier, c.held};
    EXPECT_EQ(group_channel_ids(filter, pairs), c.ids) << c.grouped << " '" << c.target << "' " << c.any_tier;
  }
}

}  // namespace
}  // namespace kivora::app
