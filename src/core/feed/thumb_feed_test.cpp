#include "src/core/feed/thumb_feed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "src/core/deployment/deployment.h"
#include "src/core/feed/feed_test_support.h"
#include "lib/json/json.h"

namespace kivora {
namespace {

using namespace testing_support;

const std::string kFeedHost(deployment::service_hosts.front());

constexpr std::string_view kEmptyFeedBundle =
    R"({"version":"https://jsonfeed.org/version/1.1","title":"kivora","_kivora":{"groups":[],"sources":[]},"items":[]})";

// A bundle of the service's shape: two groups, sources with designers under several
// sources, channels with tags and previews, and keys this program does not know.
const std::string kServiceBundle = R"({
  "version": "https://jsonfeed.org/version/1.1",
  "title": "kivora bundle",
  "home_page_url": "https://)" + kFeedHost + R"(/",
  "language": "zh-CN",
  "items": [],
  "_kivora": {
    "generated_at": "2024-05-01T08:00:00Z",
    "groups": [
      {"name": "world", "title": "世界", "description": "World news"},
      {"name": "tech", "title": "科技"}
    ],
    "sources": [
      {
        "name": "wire", "title": "Wire", "description": null, "link": "https://wire.test/",
        "favicon": "https://)" + kFeedHost + R"(/favicon/wire.png?v=3", "avg_daily_news": 42,
        "group": "world",
        "designers": [
          {"name": "ada", "title": "Ada", "channels": [
            {"uuid": "c-1", "name": "wire-ada", "title": "Wire by Ada", "description": "",
             "favicon": "", "feed_url": "https://)" + kFeedHost + R"(/feeds/c-1.json",
             "aspect_ratios": ["16:9", "21:9"], "min_tier": null, "min_tier_name": null,
             "tags": [{"name": "hot", "title": "Hot", "color": "#ff3300"}],
             "items": [
               {"thumb_url": "https://)" + kFeedHost + R"(/images/c-1/1.jpg?w=320", "title": "One"},
               {"thumb_url": "https://cdn.other.test/2.jpg", "title": "Two"}
             ],
             "updated": 1714550400}
          ]},
          {"name": "kai", "title": "", "channels": []}
        ]
      },
      {
        "name": "gadgets", "title": "Gadgets", "avg_daily_news": 3.25, "group": "missing",
        "designers": [
          {"name": "ada", "title": "Ada", "channels": [
            {"uuid": "c-2", "name": "gadgets-ada", "feed_url": "/m/c-2.json",
             "aspect_ratios": ["9:16"], "min_tier": "plus", "min_tier_name": "Plus"}
          ]}
        ]
      }
    ]
  }
})";

TEST(ThumbFeedTest, ServiceBundleReadsIntoItsRecords) {
  auto bundle = read_text<ThumbFeedWireIn>(kServiceBundle);
  EXPECT_EQ(read_tree<ThumbFeedWireIn>(kServiceBundle), bundle);
  EXPECT_EQ(bundle.language, "zh-CN");
  ASSERT_EQ(bundle.groups().size(), 2u);
  EXPECT_EQ(bundle.groups()[0].description, "World news");
  EXPECT_EQ(bundle.groups()[1].description, std::nullopt);
  ASSERT_EQ(bundle.sources().size(), 2u);

  const ThumbSource& wire = bundle.sources()[0];
  EXPECT_EQ(wire.description, std::nullopt);
  EXPECT_EQ(wire.link, "https://wire.test/");
  EXPECT_EQ(wire.favicon, "/favicon/wire.png");
  EXPECT_EQ(wire.avg_daily_news, 42.0);
  EXPECT_EQ(wire.group, "world");
  ASSERT_EQ(wire.designers.size(), 2u);
  const ThumbChannel& channel = wire.designers[0].channels.at(0);
  EXPECT_EQ(channel.description, "");
  EXPECT_EQ(channel.favicon, std::nullopt);
  EXPECT_EQ(channel.feed_url, "https://" + kFeedHost + "/feeds/c-1.json");
  EXPECT_EQ(channel.items.at(0).thumb_url, "/images/c-1/1.jpg");
  EXPECT_EQ(channel.items.at(1).thumb_url, "https://cdn.other.test/2.jpg");

  // One designer under two sources stays two records, each with its source's channels.
  const ThumbSource& gadgets = bundle.sources()[1];
  EXPECT_EQ(gadgets.group, "missing");
  EXPECT_EQ(gadgets.avg_daily_news, 3.25);
  EXPECT_EQ(gadgets.designers.at(0).name, "ada");
  EXPECT_EQ(gadgets.designers.at(0).channels.at(0).uuid, "c-2");
  EXPECT_EQ(gadgets.designers.at(0).channels.at(0).min_tier, "plus");
}

TEST(ThumbFeedTest, StoredFormIsAJsonFeedEnvelopeThatReadsBackTheSame) {
  auto bundle = read_text<ThumbFeedWireIn>(kServiceBundle);
  std::string stored = json::json_write_compact(bundle);
  EXPECT_EQ(stored,
            R"({"version":"https://jsonfeed.org/version/1.1","title":"kivora","language":"zh-CN","_kivora":{)"
            R"("groups":[{"name":"world","title":"世界","description":"World news"},)"
            R"({"name":"tech","title":"科技","description":null}],)"
            R"("sources":[{"name":"wire","title":"Wire","description":null,"link":"https://wire.test/",)"
            R"("favicon":"/favicon/wire.png","avg_daily_news":42.0,"group":"world","designers":[)"
            R"({"name":"ada","title":"Ada","channels":[{"uuid":"c-1","name":"wire-ada","title":"Wire by Ada",)"
            R"("description":"","favicon":null,"feed_url":"https://)" +
                kFeedHost +
                R"(/feeds/c-1.json","aspect_ratios":["16:9","21:9"],"min_tier":null,"min_tier_name":null,)"
                R"("tags":[{"name":"hot","title":"Hot","description":null,"color":"#ff3300"}],)"
                R"("items":[{"thumb_url":"/images/c-1/1.jpg","title":"One"},)"
                R"({"thumb_url":"https://cdn.other.test/2.jpg","title":"Two"}]}]},)"
                R"({"name":"kai","title":"","channels":[]}]},)"
                R"({"name":"gadgets","title":"Gadgets","description":null,"link":null,"favicon":null,)"
                R"("avg_daily_news":3.25,"group":"missing","designers":[{"name":"ada","title":"Ada","channels":[)"
                R"({"uuid":"c-2","name":"gadgets-ada","title":null,"description":null,"favicon":null,)"
                R"("feed_url":"/m/c-2.json","aspect_ratios":["9:16"],"min_tier":"plus","min_tier_name":"Plus",)"
                R"("tags":[],"items":[]}]}]}]},"items":[]})");
  EXPECT_EQ(read_text<ThumbFeedWireIn>(stored), bundle);
  EXPECT_EQ(json::json_write_compact(read_text<ThumbFeedWireIn>(stored)), stored);
}

TEST(ThumbFeedTest, EmptyDocument) {
  EXPECT_EQ(read_text<ThumbFeedWireIn>("{}"), ThumbFeedWireIn{});
  EXPECT_EQ(rewrite<ThumbFeedWireIn>("{}"), kEmptyFeedBundle);
  EXPECT_EQ(rewrite<ThumbFeedWireIn>(R"({"language":""})"), kEmptyFeedBundle);
  EXPECT_EQ(rewrite<ThumbFeedWireIn>(R"({"_kivora":{}})"), kEmptyFeedBundle);
  EXPECT_EQ(rewrite<ThumbFeedWireIn>(R"({"language":"ja"})"),
            R"({"version":"https://jsonfeed.org/version/1.1","title":"kivora","language":"ja",)"
            R"("_kivora":{"groups":[],"sources":[]},"items":[]})");
}

TEST(ThumbFeedTest, EnvelopeKeysAreSkipped) {
  constexpr std::string_view bare = R"({"language":"en","_kivora":{"groups":[{"name":"g"}]}})";
  constexpr std::string_view dressed =
      R"({"version":"https://jsonfeed.org/version/1","title":7,"items":[{"id":null}],"home_page_url":{},)"
      R"("language":"en","feed_url":[1,[2]],"_kivora":{"groups":[{"name":"g"}],"channels":null}})";
  EXPECT_EQ(read_text<ThumbFeedWireIn>(dressed), read_text<ThumbFeedWireIn>(bare));
}

TEST(ThumbFeedTest, GroupsAndSourcesAreWrittenWithEveryKey) {
  auto bundle = read_text<ThumbFeedWireIn>(
      R"({"_kivora":{"groups":[{"name":"g"},["g2","G2"]],"sources":[{"name":"s","description":null,"favicon":"",)"
      R"("avg_daily_news":12,"Name":"skipped","GROUP":"skipped"},{"avg_daily_news":3.25,"favicon":"/favicon/a.png"}]}})");
  EXPECT_EQ(json::json_write_compact(bundle.extension),
            R"({"groups":[{"name":"g","title":"","description":null},{"name":"g2","title":"G2","description":null}],)"
            R"("sources":[{"name":"s","title":"","description":null,"link":null,"favicon":null,"avg_daily_news":12.0,)"
            R"("group":null,"designers":[]},{"name":"","title":"","description":null,"link":null,)"
            R"("favicon":"/favicon/a.png","avg_daily_news":3.25,"group":null,"designers":[]}]})");
}

TEST(ThumbFeedTest, SourceFaviconKeepsServiceAssetsAsPaths) {
  struct Case {
    std::string favicon;
    std::optional<std::string> kept;
  };
  const Case cases[] = {
      {"https://" + kFeedHost + "/images/s.png?x=1", "/images/s.png"},
      {"https://" + kFeedHost + "/images/s.png", "/images/s.png"},
      {"https://" + kFeedHost + "/favicon/s.png#f", "/favicon/s.png"},
      {"https://other.test/images/s.png", "https://other.test/images/s.png"},
      {"https://" + kFeedHost + "/static/s.png", "https://" + kFeedHost + "/static/s.png"},
      {"images/s.png", "images/s.png"},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    std::string document = R"({"favicon":")" + c.favicon + R"("})";
    EXPECT_EQ(read_text<ThumbSource>(document).favicon, c.kept) << document;
    EXPECT_EQ(read_tree<ThumbSource>(document).favicon, c.kept) << document;
  }
}

TEST(ThumbFeedTest, NonFiniteAverageIsWrittenAsNull) {
  ThumbSource source;
  source.avg_daily_news = std::numeric_limits<double>::infinity();
  EXPECT_EQ(json::json_write_compact(source),
            R"({"name":"","title":"","description":null,"link":null,"favicon":null,"avg_daily_news":null,)"
            R"("group":null,"designers":[]})");
}

TEST(ThumbFeedTest, BadDocuments) {
  expect_read_errors<ThumbFeedWireIn>({
      {R"({"_kivora":null})", "invalid type: null, expected struct ThumbExtensionWire"},
      {R"({"language":null})", "invalid type: null, expected a string"},
      {R"(["en",{},"x"])", "trailing characters", "invalid length 3, expected fewer elements in array"},
      {R"("bundle")", R"(invalid type: string "bundle", expected struct ThumbFeedWireIn)"},
      {R"({"_kivora":{"groups":null}})", "invalid type: null, expected a sequence"},
      {R"({"_kivora":{"sources":{}}})", "invalid type: map, expected a sequence"},
      {R"({"_kivora":{"sources":[{"designers":null}]}})", "invalid type: null, expected a sequence"},
      {R"({"_kivora":{"sources":[{"title":null}]}})", "invalid type: null, expected a string"},
      {R"({"_kivora":{"sources":[{"avg_daily_news":"12"}]}})", R"(invalid type: string "12", expected f64)"},
      {R"({"_kivora":{"sources":[{"favicon":1}]}})", "invalid type: integer `1`, expected a string"},
      {R"({"_kivora":{"sources":[{"group":true}]}})", "invalid type: boolean `true`, expected a string"},
      {R"({"_kivora":{"groups":[["g","G",null,"x"]]}})", "trailing characters",
       "invalid length 4, expected fewer elements in array"},
      {R"({"_kivora":{"groups":[7]}})", "invalid type: integer `7`, expected struct ThumbGroup"},
      {R"({"_kivora":{"sources":[null]}})", "invalid type: null, expected struct ThumbSource"},
      {R"({"_kivora":{"sources":[{"designers":[1.5]}]}})",
       "invalid type: floating point `1.5`, expected struct ThumbDesigner"},
      {R"({"_kivora":{"sources":[{"designers":[{"channels":[{"tags":null}]}]}]}})",
       "invalid type: null, expected a sequence"},
  });
}

TEST(ThumbFeedTest, RepeatedKeyFailsInText) {
  constexpr std::string_view document = R"({"_kivora":{"sources":[{"name":"a","name":"b"}]}})";
  EXPECT_EQ(text_error<ThumbFeedWireIn>(document), "duplicate field `name` at line 1 column 41");
  EXPECT_EQ(read_tree<ThumbFeedWireIn>(document).sources().at(0).name, "b");
}

TEST(ThumbFeedTest, ByteOrderMarkFailsTheServiceBundle) {
  EXPECT_EQ(text_error<ThumbFeedWireIn>("\xEF\xBB\xBF{}"), "expected value at line 1 column 1");
}

TEST(ThumbFeedTest, RecordsAndListsFromAValueTree) {
  auto groups = read_tree<std::vector<ThumbGroup>>(R"([{"name":"g","x":[{}]},["h","H"]])");
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[1].title, "H");
  EXPECT_EQ(read_tree<std::vector<ThumbSource>>("[]"), std::vector<ThumbSource>{});
  EXPECT_EQ(read_tree<ThumbDesigner>(R"(["d","D",[{"uuid":"c"}]])").channels.at(0).uuid, "c");

  struct TreeCase {
    std::string_view document;
    std::string_view error;
  };
  const TreeCase groups_cases[] = {
      {R"(null)", "invalid type: null, expected a sequence"},
      {R"({"name":"g"})", "invalid type: map, expected a sequence"},
      {R"([{"name":"g"},"h"])", R"(invalid type: string "h", expected struct ThumbGroup)"},
      {R"([["g","G",null,1]])", "invalid length 4, expected fewer elements in array"},
      {R"([{"title":null}])", "invalid type: null, expected a string"},
  };
  for (const auto& c : groups_cases) EXPECT_EQ(tree_error<std::vector<ThumbGroup>>(c.document), c.error) << c.document;

  EXPECT_EQ(tree_error<ThumbSource>("true"), "invalid type: boolean `true`, expected struct ThumbSource");
  EXPECT_EQ(tree_error<std::vector<ThumbSource>>(R"([{"designers":null}])"), "invalid type: null, expected a sequence");
  EXPECT_EQ(tree_error<ThumbSource>(R"(["s","S",null,null,null,1,null,[],0])"),
            "invalid length 9, expected fewer elements in array");
  EXPECT_EQ(tree_error<std::vector<ThumbDesigner>>(R"([{"channels":[]},3])"),
            "invalid type: integer `3`, expected struct ThumbDesigner");
}

}  // namespace
}  // namespace kivora
