#include "src/core/config/bundle_channels.h"

#include <gtest/gtest.h>

#include "src/core/config/selection_test_support.h"

namespace kivora::app {
namespace {

using namespace kivora::testing;
using Strings = std::vector<std::string>;

TEST(DesignersWith16x9ChannelsTest, OneEntryPerDesignerInFirstSeenOrder) {
  ThumbFeedWireIn catalogue = bundle({
      source("s1", {designer("bo", {channel("b1", std::nullopt, {"4:3"})}), designer("ada", {channel("a1")})}),
      source("s2", {designer("bo", {channel("b2", std::nullopt, {"1:1", "16:9"})}),
                    designer("ada", {channel("a2", std::nullopt, {"16:9 "}), channel("a3")})}),
      source("s3", {designer("cy", {channel("c1", std::nullopt, {})})}),
  });
  catalogue.sources()[1].designers[1].title = "later title";

  std::vector<DesignerChannels> designers = designers_with_16x9_channels(catalogue);
  ASSERT_EQ(designers.size(), 2u) << "cy has no 16:9 channel";
  EXPECT_EQ(designers[0].name, "ada");
  EXPECT_EQ(designers[0].title, "ada title") << "from the first occurrence";
  ASSERT_EQ(designers[0].pairs.size(), 2u) << "\"16:9 \" is not \"16:9\"";
  EXPECT_EQ(designers[0].pairs[0].source->name, "s1");
  EXPECT_EQ(designers[0].pairs[0].channel->uuid, "a1");
  EXPECT_EQ(designers[0].pairs[1].source->name, "s2");
  EXPECT_EQ(designers[0].pairs[1].channel->uuid, "a3");
  EXPECT_EQ(designers[1].name, "bo") << "bo's first 16:9 channel comes after ada's";
  ASSERT_EQ(designers[1].pairs.size(), 1u);
  EXPECT_EQ(designers[1].pairs[0].channel->uuid, "b2");

  EXPECT_EQ(find_designer(designers, "bo"), &designers[1]);
  EXPECT_EQ(find_designer(designers, "cy"), nullptr);
}

TEST(ChannelAvailableTest, ExactTierNames) {
  EXPECT_TRUE(channel_available(channel("a"), {}));
  EXPECT_FALSE(channel_available(channel("a", "pro"), {}));
  EXPECT_TRUE(channel_available(channel("a", "pro"), {"plus", "pro"}));
  EXPECT_FALSE(channel_available(channel("a", "pro"), {"PRO"}));
}

TEST(SourcesForChannelsTest, BundleOrderEachOnce) {
  ThumbFeedWireIn catalogue = sample_bundle();
  EXPECT_EQ(sync::sources_for_channels({"a3", "b1", "a1", "zz"}, catalogue.sources()), (Strings{"news", "tech"}));
  EXPECT_EQ(sync::sources_for_channels({"d1"}, catalogue.sources()), Strings{"sport"});
  EXPECT_EQ(sync::sources_for_channels({}, catalogue.sources()), Strings{});
  EXPECT_EQ(find_channel(catalogue, "b2")->min_tier, "pro");
  EXPECT_EQ(find_channel(catalogue, "zz"), nullptr);
}

}  // namespace
}  // namespace kivora::app
