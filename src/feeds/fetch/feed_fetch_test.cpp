#include "src/feeds/fetch/feed_fetch.h"

#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "src/feeds/fetch/fetch_test_support.h"
#include "lib/json/json.h"
#include "src/service/net/errors.h"

namespace kivora::net {
namespace {

using testing::Script;
using testing::TestServer;

constexpr const char* kBundle =
    R"({"_kivora":{"groups":[{"name":"world","title":"World"}],)"
    R"("sources":[{"name":"daily","title":"Daily","group":"world","designers":[]}]}})";
constexpr const char* kChannel =
    R"({"version":"https://jsonfeed.org/version/1.1","title":"Morning",)"
    R"("_kivora":{"uuid":"c-1","name":"morning"},)"
    R"("items":[{"id":"1","title":"Rain","content_text":"Rain at last.","image":"/images/1.jpg"}]})";

class FeedFetchTest : public testing::FetchFixture {};

template <class T>
const Fetched<T>& fetched(const base::Result<FetchOutcome<T>>& outcome) {
  return std::get<Fetched<T>>(*outcome);
}

TEST_F(FeedFetchTest, StoredTagGivesNotModifiedAndAChangedBodyItsNewTag) {
  TestServer server;
  Script bundle(server, "/thumb.json",
                      {{304}, {200, kBundle, {{"ETag", "\"v2\""}}}});
  server.start();
  const std::string url = server.url("/thumb.json");

  auto unchanged = run(fetch_bundle(net_, url, "\"v1\""));
  EXPECT_EQ(unchanged.url, url);
  ASSERT_TRUE(unchanged.outcome.ok()) << unchanged.outcome.error().to_string();
  EXPECT_TRUE(std::holds_alternative<NotModified>(*unchanged.outcome));

  auto changed = run(fetch_bundle(net_, url, "\"v1\""));
  ASSERT_TRUE(changed.outcome.ok()) << changed.outcome.error().to_string();
  EXPECT_EQ(fetched(changed.outcome).entity_tag, std::optional<std::string>("\"v2\""));
  EXPECT_EQ(fetched(changed.outcome).payload,
            json::json_read_document<ThumbFeedWireIn>(kBundle).take());
  ASSERT_EQ(fetched(changed.outcome).payload.sources().size(), 1u);

  auto seen = bundle.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].if_none_match, "\"v1\"");
  EXPECT_EQ(seen[1].if_none_match, "\"v1\"");
}

TEST_F(FeedFetchTest, ServiceChannelIsReadAsAChannelDocument) {
  TestServer server;
  Script channel(server, "/channel.json", {{200, kChannel}});
  Script removed(server, "/gone.json", {{404}});
  server.start();

  auto got = run(fetch_channel(net_, server.url("/channel.json"), std::nullopt));
  ASSERT_TRUE(got.outcome.ok()) << got.outcome.error().to_string();
  const ChannelFeed& feed = fetched(got.outcome).payload;
  EXPECT_EQ(feed.uuid, "c-1");
  ASSERT_EQ(feed.items.size(), 1u);
  EXPECT_EQ(feed.items[0].image, "/images/1.jpg");
  EXPECT_EQ(fetched(got.outcome).entity_tag, std::nullopt) << "the response had no etag";
  EXPECT_FALSE(channel.seen()[0].has_if_none_match) << "no stored tag, no header";

  auto gone = run(fetch_channel(net_, server.url("/gone.json"), "\"v1\""));
  ASSERT_FALSE(gone.outcome.ok());
  EXPECT_NE(gone.outcome.error().kind<NotFound>(), nullptr);
  EXPECT_EQ(gone.outcome.error().to_string(), "GET " + server.url("/gone.json") + ": not found");
  EXPECT_EQ(removed.seen().size(), 1u);
}

TEST_F(FeedFetchTest, GarbageCostsOneAttemptAsInvalidJson) {
  TestServer server;
  Script garbage(server, "/feed", {{200, "{\"_kivora\": [1,"}});
  server.start();
  const std::string url = server.url("/feed");
  const std::string bundle_reader =
      json::json_read_document<ThumbFeedWireIn>("{\"_kivora\": [1,").error().to_string();
  const std::string channel_reader =
      json::json_read_document<ChannelFeed>("{\"_kivora\": [1,").error().to_string();

  auto bundle = run(fetch_bundle(net_, url, std::nullopt));
  ASSERT_FALSE(bundle.outcome.ok());
  EXPECT_EQ(bundle.outcome.error().to_string(), "GET " + url + ": invalid JSON: " + bundle_reader);
  EXPECT_NE(bundle.outcome.error().kind<Permanent>(), nullptr);

  auto channel = run(fetch_channel(net_, url, std::nullopt));
  ASSERT_FALSE(channel.outcome.ok());
  EXPECT_EQ(channel.outcome.error().to_string(), "GET " + url + ": invalid JSON: " + channel_reader);

  EXPECT_EQ(garbage.seen().size(), 2u) << "one attempt each";
  EXPECT_TRUE(clock_->sleeps().empty());
}

TEST_F(FeedFetchTest, BodyIsKeptAsBytes) {
  const std::string bytes("\xef\xbb\xbf<rss>\0\xff</rss>", 17);
  TestServer server;
  Script feed(server, "/rss", {{503, "", {{"Retry-After", "5"}}}, {200, bytes, {{"ETag", "W/\"r\""}}}});
  server.start();
  auto got = run(fetch_body(net_, server.url("/rss"), std::nullopt));
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  EXPECT_EQ(fetched(got).payload, bytes);
  EXPECT_EQ(fetched(got).entity_tag, std::optional<std::string>("W/\"r\""));
  EXPECT_EQ(clock_->sleeps(), (std::vector<rt::Duration>{std::chrono::seconds(5)}));
}

}  // namespace
}  // namespace kivora::net
