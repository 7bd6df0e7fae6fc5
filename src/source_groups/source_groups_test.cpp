#include "src/source_groups/source_groups.h"

#include <gtest/gtest.h>

namespace kivora::app {
namespace {

// The fields of the bundle's records that groups read.
struct Source {
  std::optional<std::string> group;
};
struct Channel {
  std::string uuid;
  std::optional<std::string> min_tier;
};
using Pair = SourceChannelPair<Source, Channel>;

TEST(GroupKeyTest, OnlyGroupsTheBundleListsCount) {
  KnownGroups known = {"tech", "__ungrouped__"};
  EXPECT_EQ(group_key(known, Source{"tech"}), "tech");
  EXPECT_EQ(group_key(known, Source{"news"}), "__ungrouped__") << "the bundle lists no group named news";
  EXPECT_EQ(group_key(known, Source{std::nullopt}), "__ungrouped__");
  EXPECT_EQ(group_key(known, Source{"__ungrouped__"}), group_key(known, Source{}));
  EXPECT_EQ(group_key(known, Source{"Tech"}), "__ungrouped__") << "exact bytes";

  Source tech{"tech"}, plain{};
  Channel channel{"c", std::nullopt};
  EXPECT_TRUE(in_group(known, "tech", Pair{&tech, &channel}));
  EXPECT_FALSE(in_group(known, "tech", Pair{&plain, &channel}));
  EXPECT_TRUE(is_ungrouped(known, Pair{&plain, &channel}));
  EXPECT_FALSE(is_ungrouped(known, Pair{&tech, &channel}));
}

TEST(GroupChannelIdsTest, PicksTheGroupsUsableChannelsInPairOrder) {
  KnownGroups known = {"tech", "world"};
  Source tech{"tech"}, world{"world"}, loose{"gone"};
  Channel free_a{"a", std::nullopt}, pro_b{"b", "pro"}, plus_c{"c", "plus"}, free_d{"d", std::nullopt},
      free_e{"e", std::nullopt};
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
