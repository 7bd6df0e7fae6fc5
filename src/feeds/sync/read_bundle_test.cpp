#include "src/feeds/sync/read_bundle.h"

#include <gtest/gtest.h>

#include <string>

#include "src/core/deployment/deployment.h"
#include "src/core/digest/sha256.h"
#include "lib/json/json.h"

namespace kivora::sync {
namespace {

constexpr std::string_view kBundleAddress = "https://mirror.example/bundles/thumb.json";

ThumbFeedWireIn read(std::string_view document) {
  auto tree = json::json_parse_value(document);
  if (!tree) {
    ADD_FAILURE() << tree.error().to_string();
    return {};
  }
  return read_bundle(std::move(*tree), kBundleAddress);
}

// The channels of the bundle's first designer of its first source.
std::vector<ThumbChannel> channels_of(const ThumbFeedWireIn& bundle) {
  if (bundle.sources().empty() || bundle.sources()[0].designers.empty()) return {};
  return bundle.sources()[0].designers[0].channels;
}

std::string in_one_designer(std::string_view channels) {
  return R"({"_kivora":{"sources":[{"name":"s","title":"S","designers":[{"name":"d","channels":[)" +
         std::string(channels) + "]}]}]}}";
}

TEST(ReadBundleTest, ChannelsAreMadeUsableFromTheBundlesAddress) {
  std::string service_host(deployment::service_hosts[0]);
  std::string member_feed = "https://" + std::string(deployment::member_host) + "/m/c.json";
  ThumbFeedWireIn bundle = read(in_one_designer(
      R"({"uuid":"rel","feed_url":"../channels/a.json","favicon":"icons/a.png","items":[{"thumb_url":"t/1.jpg","title":"x"},{"thumb_url":" "}]},)"
      R"({"uuid":"gone","feed_url":"ftp://files.example/a.json"},)"
      R"({"uuid":"blank","feed_url":"  "},)"
      R"({"name":"  Named  ","feed_url":"https://other.example/n.json"},)"
      R"({"feed_url":"https://other.example/hashed.json","favicon":"data:image/png;base64,AA"},)"
      R"({"uuid":"svc","feed_url":"https://other.example/s.json","favicon":"https://)" +
      service_host +
      R"(/favicon/s.png?v=1","min_tier":"gold","min_tier_name":"Gold"},)"
      R"({"uuid":"member","feed_url":")" +
      member_feed + R"(","min_tier":"gold","min_tier_name":"Gold"})"));
  std::vector<ThumbChannel> channels = channels_of(bundle);
  ASSERT_EQ(channels.size(), 5u);

  EXPECT_EQ(channels[0].feed_url, "https://mirror.example/channels/a.json");
  EXPECT_EQ(channels[0].name, "rel");
  EXPECT_EQ(channels[0].favicon, "https://mirror.example/bundles/icons/a.png");
  EXPECT_EQ(channels[0].items.at(0).thumb_url, "https://mirror.example/bundles/t/1.jpg");
  EXPECT_EQ(channels[0].items.at(1).thumb_url, " ");

  EXPECT_EQ(channels[1].uuid, "Named");
  EXPECT_EQ(channels[1].name, "  Named  ");

  EXPECT_EQ(channels[2].uuid, digest::short_sha256_hex("https://other.example/hashed.json"));
  EXPECT_EQ(channels[2].name, channels[2].uuid);
  EXPECT_EQ(channels[2].favicon, std::nullopt);

  EXPECT_EQ(channels[3].favicon, "/favicon/s.png");
  EXPECT_EQ(channels[3].min_tier, std::nullopt);
  EXPECT_EQ(channels[3].min_tier_name, std::nullopt);

  EXPECT_EQ(channels[4].min_tier, "gold");
  EXPECT_EQ(channels[4].min_tier_name, "Gold");
}

TEST(ReadBundleTest, ListsThatDoNotReadAreEmpty) {
  ThumbFeedWireIn bundle = read(R"({"language":"ja","_kivora":{"groups":{"not":"a list"},"sources":[{"name":"s"}]}})");
  EXPECT_EQ(bundle.language, "ja");
  EXPECT_TRUE(bundle.groups().empty());
  ASSERT_EQ(bundle.sources().size(), 1u);

  ThumbFeedWireIn broken = read(R"({"_kivora":{"groups":[{"name":"g"}],"sources":[{"name":"s"},{"name":5}]}})");
  EXPECT_EQ(broken.groups().size(), 1u);
  EXPECT_TRUE(broken.sources().empty());

  EXPECT_TRUE(read(R"({"_kivora":"none"})").sources().empty());
  EXPECT_TRUE(read(R"({})").sources().empty());
}

TEST(ReadBundleTest, ChannelsWithoutSourcesBecomeOneSource) {
  ThumbFeedWireIn bundle =
      read(R"({"title":"Mirror","_kivora":{"sources":[],"channels":[{"uuid":"a","feed_url":"a.json"},{"uuid":"b"}]}})");
  ASSERT_EQ(bundle.sources().size(), 1u);
  const ThumbSource& source = bundle.sources()[0];
  EXPECT_EQ(source.name, "Mirror");
  EXPECT_EQ(source.title, "Mirror");
  ASSERT_EQ(source.designers.size(), 1u);
  EXPECT_EQ(source.designers[0].name, "Mirror");
  ASSERT_EQ(source.designers[0].channels.size(), 1u);
  EXPECT_EQ(source.designers[0].channels[0].feed_url, "https://mirror.example/bundles/a.json");

  ThumbFeedWireIn untitled = read(R"({"_kivora":{"channels":[{"uuid":"a","feed_url":"a.json"}]}})");
  EXPECT_EQ(untitled.sources().at(0).title, "mirror.example");
}

}  // namespace
}  // namespace kivora::sync
