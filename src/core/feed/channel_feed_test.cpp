#include "src/core/feed/channel_feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/core/deployment/deployment.h"
#include "src/core/feed/feed_test_support.h"
#include "lib/json/json.h"

namespace kivora {
namespace {

using namespace testing_support;

const std::string kHost(deployment::service_hosts.front());

constexpr std::string_view kVersion = R"("version":"https://jsonfeed.org/version/1.1")";

// A service channel as fetched: standard JSON Feed keys this program skips, the extension
// on the channel and its items, hotspots in both forms.
const std::string kServiceChannel = R"({
  "version": "https://jsonfeed.org/version/1.1",
  "title": "Wire by Ada",
  "home_page_url": "https://wire.test/",
  "feed_url": "https://)" + kHost + R"(/feeds/c-1.json",
  "description": "Daily wallpapers",
  "icon": "https://)" + kHost + R"(/images/icon.png",
  "favicon": "https://)" + kHost + R"(/favicon/c-1.png?v=2",
  "authors": [{"name": "Ada"}],
  "language": "en",
  "_kivora": {
    "uuid": "c-1", "name": "wire-ada", "is_custom": false, "pending_first_sync": false,
    "quota_low": true, "aspect_ratio": "16:9", "resolution": "4K",
    "designer_title": "Ada", "source_name": null,
    "tags": [{"name": "hot", "title": "Hot", "color": "#ff3300"}]
  },
  "items": [
    {
      "id": "n-1", "url": "https://wire.test/n-1", "title": "Harbour at dawn",
      "content_text": "The harbour opened \"early\".", "content_html": "<p>x</p>",
      "external_url": "https://)" + kHost + R"(/images/not-rewritten.jpg",
      "date_published": "2024-05-01T10:30:00.123456789+02:00",
      "image": "https://)" + kHost + R"(/images/c-1/n-1.jpg?w=3840",
      "tags": ["port"],
      "_kivora": {
        "thumb_url": "https://)" + kHost + R"(/images/c-1/n-1-t.jpg", "image_title": "Dawn",
        "image_content": "Boats", "aspect_ratio": "16:9", "designer": "ada",
        "hotspots": [{"x": 250, "y": 500, "title": "Pier", "description": "Where it began"}, [900, 100]]
      }
    },
    {
      "id": "n-2", "title": "", "content_text": "hidden", "image": null,
      "_kivora": {"thumb_url": null, "image_content": "Only the picture", "has_news_content": false}
    }
  ]
})";

FeedHotspot hotspot(int32_t x, int32_t y, std::string title, std::string description) {
  FeedHotspot spot;
  spot.x = x;
  spot.y = y;
  spot.title = std::move(title);
  spot.description = std::move(description);
  return spot;
}

TEST(ChannelFeedTest, ServiceChannelReadsIntoTheFlatRecords) {
  auto channel = read_text<ChannelFeed>(kServiceChannel);
  EXPECT_EQ(read_tree<ChannelFeed>(kServiceChannel), channel);
  EXPECT_EQ(channel.title, "Wire by Ada");
  EXPECT_EQ(channel.description, "Daily wallpapers");
  EXPECT_EQ(channel.favicon, "/favicon/c-1.png");
  EXPECT_EQ(channel.language, "en");
  EXPECT_EQ(channel.uuid, "c-1");
  EXPECT_EQ(channel.name, "wire-ada");
  EXPECT_TRUE(channel.quota_low);
  EXPECT_EQ(channel.resolution, "4K");
  EXPECT_EQ(channel.designer_title, "Ada");
  EXPECT_EQ(channel.source_name, std::nullopt);
  EXPECT_EQ(channel.tags.at(0).color, "#ff3300");
  ASSERT_EQ(channel.items.size(), 2u);

  const FeedItem& first = channel.items[0];
  EXPECT_EQ(first.content_text, "The harbour opened \"early\".");
  EXPECT_TRUE(first.has_news_content());
  EXPECT_EQ(first.external_url, "https://" + kHost + "/images/not-rewritten.jpg");
  EXPECT_EQ(first.date_published, *json::parse_rfc3339("2024-05-01T08:30:00.123456789Z"));
  EXPECT_EQ(first.image, "/images/c-1/n-1.jpg");
  EXPECT_EQ(first.image_opt(), "/images/c-1/n-1.jpg");
  EXPECT_EQ(first.thumb_url, "/images/c-1/n-1-t.jpg");
  EXPECT_EQ(first.hotspots, (std::vector<FeedHotspot>{hotspot(250, 500, "Pier", "Where it began"),
                                                       hotspot(900, 100, "", "")}));

  const FeedItem& second = channel.items[1];
  EXPECT_EQ(second.content_text, "");
  EXPECT_FALSE(second.has_news_content());
  EXPECT_EQ(second.image, "");
  EXPECT_EQ(second.image_opt(), std::nullopt);
  EXPECT_EQ(second.thumb_url, "");
  EXPECT_EQ(second.date_published, std::nullopt);
}

TEST(ChannelFeedTest, WrittenChannelIsCompactJsonFeedThatReadsBackTheSame) {
  auto channel = read_text<ChannelFeed>(kServiceChannel);
  std::string stored = json::json_write_compact(channel);
  EXPECT_EQ(stored,
            std::string("{") + std::string(kVersion) +
                R"(,"title":"Wire by Ada","description":"Daily wallpapers","favicon":"/favicon/c-1.png",)"
                R"("language":"en","_kivora":{"uuid":"c-1","name":"wire-ada","is_custom":false,)"
                R"("pending_first_sync":false,"quota_low":true,"aspect_ratio":"16:9","resolution":"4K",)"
                R"("designer_title":"Ada","tags":[{"name":"hot","title":"Hot","description":null,"color":"#ff3300"}]},)"
                R"("items":[{"id":"n-1","title":"Harbour at dawn","content_text":"The harbour opened \"early\".",)"
                R"("external_url":"https://)" +
                kHost +
                R"(/images/not-rewritten.jpg","date_published":"2024-05-01T08:30:00.123456789Z",)"
                R"("image":"/images/c-1/n-1.jpg","_kivora":{"thumb_url":"/images/c-1/n-1-t.jpg","image_title":"Dawn",)"
                R"("image_content":"Boats","aspect_ratio":"16:9","designer":"ada","hotspots":[)"
                R"({"x":250,"y":500,"title":"Pier","description":"Where it began"},)"
                R"({"x":900,"y":100,"title":"","description":""}]}},)"
                R"({"id":"n-2","title":"","content_text":"Only the picture","_kivora":{"thumb_url":"",)"
                R"("image_title":"","image_content":"Only the picture","aspect_ratio":"","designer":"",)"
                R"("hotspots":[],"has_news_content":false}}]})");
  EXPECT_EQ(read_text<ChannelFeed>(stored), channel);
  EXPECT_EQ(json::json_write_compact(read_text<ChannelFeed>(stored)), stored);
}

TEST(ChannelFeedTest, EmptyObject) {
  auto channel = read_text<ChannelFeed>("{}");
  EXPECT_EQ(channel, ChannelFeed{});
  EXPECT_EQ(json::json_write_compact(channel),
            std::string("{") + std::string(kVersion) +
                R"(,"title":"kivora","_kivora":{"uuid":"","name":"","is_custom":false,"pending_first_sync":false,)"
                R"("quota_low":false,"tags":[]},"items":[]})");
}

TEST(ChannelFeedTest, WrittenTitleIsFilledInWhenMissingOrEmpty) {
  struct Case {
    std::string_view document;
    std::string_view title;
  };
  const Case cases[] = {
      {R"({"title":"T","_kivora":{"uuid":"u","name":"n"}})", "T"},
      {R"({"title":null,"_kivora":{"uuid":"u","name":"n"}})", "n"},
      {R"({"_kivora":{"uuid":"u","name":"n"}})", "n"},
      {R"({"title":"","_kivora":{"uuid":"u","name":"n"}})", "n"},
      {R"({"title":"","_kivora":{"uuid":"u"}})", "u"},
      {R"({"title":""})", "kivora"},
  };
  for (const Case& c : cases) {
    auto channel = read_text<ChannelFeed>(c.document);
    auto again = read_text<ChannelFeed>(json::json_write_compact(channel));
    EXPECT_EQ(again.title, c.title) << c.document;
  }
}

TEST(ChannelFeedTest, EmptyTextsAreLeftOutOrKeptAsTheRulesSay) {
  ChannelFeed channel;
  channel.description = "";
  channel.favicon = "";
  channel.designer_title = "";
  channel.source_name = "";
  std::string stored = json::json_write_compact(channel);
  EXPECT_EQ(stored, std::string("{") + std::string(kVersion) +
                        R"(,"title":"kivora","_kivora":{"uuid":"","name":"","is_custom":false,)"
                        R"("pending_first_sync":false,"quota_low":false,"designer_title":"","source_name":"",)"
                        R"("tags":[]},"items":[]})");
  auto again = read_text<ChannelFeed>(stored);
  EXPECT_EQ(again.description, std::nullopt);
  EXPECT_EQ(again.favicon, std::nullopt);
  EXPECT_EQ(again.designer_title, "");
  EXPECT_EQ(again.source_name, "");
}

TEST(ChannelFeedTest, NullsAndAddresses) {
  auto channel = read_text<ChannelFeed>(
      R"({"title":null,"description":null,"favicon":"","items":[{"image":null,"_kivora":{"thumb_url":null}},)"
      R"({"image":"https://)" +
      kHost + R"(/images/a.jpg?q=1","external_url":"https://)" + kHost +
      R"(/images/a.jpg?q=1"},{"image":"https://other.test/images/a.jpg"},{"image":"HTTPS://)" + kHost +
      R"(/images/a.jpg"},{"image":"https://)" + kHost + R"(/images"},{"image":"/images/b.jpg"}]})");
  EXPECT_EQ(channel.title, std::nullopt);
  EXPECT_EQ(channel.description, std::nullopt);
  EXPECT_EQ(channel.favicon, std::nullopt);
  EXPECT_EQ(read_text<ChannelFeed>(R"({"favicon":null})").favicon, std::nullopt);
  ASSERT_EQ(channel.items.size(), 6u);
  EXPECT_EQ(channel.items[0].image, "");
  EXPECT_EQ(channel.items[0].thumb_url, "");
  EXPECT_EQ(channel.items[1].image, "/images/a.jpg");
  EXPECT_EQ(channel.items[1].external_url, "https://" + kHost + "/images/a.jpg?q=1");
  EXPECT_EQ(channel.items[2].image, "https://other.test/images/a.jpg");
  EXPECT_EQ(channel.items[3].image, "HTTPS://" + kHost + "/images/a.jpg");
  EXPECT_EQ(channel.items[4].image, "https://" + kHost + "/images");
  EXPECT_EQ(channel.items[5].image, "/images/b.jpg");
}

TEST(ChannelFeedTest, NewsContentFlag) {
  struct Case {
    std::string_view extension;
    std::string_view content_text;
  };
  const Case cases[] = {
      {R"({"has_news_content":false})", ""},
      {R"({"has_news_content":true})", "news"},
      {R"({"has_news_content":null})", "news"},
      {R"({})", "news"},
  };
  for (const Case& c : cases) {
    std::string document = R"({"content_text":"news","_kivora":)" + std::string(c.extension) + "}";
    EXPECT_EQ(read_text<FeedItem>(document).content_text, c.content_text) << document;
    EXPECT_EQ(read_tree<FeedItem>(document).content_text, c.content_text) << document;
  }
}

TEST(ChannelFeedTest, WrittenContentTextIsFilledInAndReadsBackEmpty) {
  struct Case {
    void (*fill)(FeedItem&);
    std::string_view written;
  };
  const Case cases[] = {
      {[](FeedItem& i) { i.content_text = "news"; }, "news"},
      {[](FeedItem& i) { i.image_content = "picture"; }, "picture"},
      {[](FeedItem& i) { i.image_title = "picture title"; }, "picture title"},
      {[](FeedItem& i) { i.title = "title"; }, "title"},
      {[](FeedItem& i) { i.id = "id"; }, "id"},
      {[](FeedItem&) {}, "kivora"},
  };
  for (const Case& c : cases) {
    FeedItem item;
    c.fill(item);
    std::string text = json::json_write_compact(item);
    auto tree = json::json_parse_value(text);
    ASSERT_TRUE(tree) << text;
    EXPECT_EQ(tree->find("content_text")->as_string(), c.written) << text;
    const json::JsonValue* flag = tree->find("_kivora")->find("has_news_content");
    EXPECT_EQ(flag != nullptr, item.content_text.empty()) << text;
    if (flag) {
      EXPECT_FALSE(flag->as_bool());
    }
    EXPECT_EQ(read_text<FeedItem>(text), item) << text;
  }
}

TEST(ChannelFeedTest, MinimalItemIsWrittenWithoutEmptyOptionalKeys) {
  FeedItem item;
  item.image_content = "p";
  item.date_published = json::parse_rfc3339("2024-05-01T08:30:00.5Z").take();
  EXPECT_EQ(json::json_write_compact(item),
            R"({"id":"","title":"","content_text":"p","date_published":"2024-05-01T08:30:00.500Z",)"
            R"("_kivora":{"thumb_url":"","image_title":"","image_content":"p","aspect_ratio":"","designer":"",)"
            R"("hotspots":[],"has_news_content":false}})");
}

TEST(ChannelFeedTest, Hotspots) {
  struct Case {
    std::string_view document;
    int32_t x;
    int32_t y;
  };
  const Case cases[] = {
      {R"({"x":-2147483648,"y":2147483647})", -2147483648, 2147483647},
      {R"({"x":1500,"y":-3})", 1500, -3},
      {R"([250,500])", 250, 500},
      {R"([])", 0, 0},
  };
  for (const Case& c : cases) {
    auto from_text = read_text<FeedHotspot>(c.document);
    EXPECT_EQ(from_text, hotspot(c.x, c.y, "", "")) << c.document;
    EXPECT_EQ(read_tree<FeedHotspot>(c.document), from_text) << c.document;
  }
  EXPECT_EQ(json::json_write_compact(hotspot(-5, 1500, "t", "d")), R"({"x":-5,"y":1500,"title":"t","description":"d"})");
  EXPECT_EQ(read_tree<std::vector<FeedHotspot>>(R"([[1,2],{"y":3}])"),
            (std::vector<FeedHotspot>{hotspot(1, 2, "", ""), hotspot(0, 3, "", "")}));
}

TEST(ChannelFeedTest, BadDocuments) {
  expect_read_errors<ChannelFeed>({
      {R"(null)", "invalid type: null, expected struct ChannelFeedWireIn", ""},
      {R"({"language":null})", "invalid type: null, expected a string", ""},
      {R"({"_kivora":null})", "invalid type: null, expected struct ChannelExtensionWire", ""},
      {R"({"items":null})", "invalid type: null, expected a sequence", ""},
      {R"({"_kivora":{"uuid":null}})", "invalid type: null, expected a string", ""},
      {R"({"_kivora":{"is_custom":null}})", "invalid type: null, expected a boolean", ""},
      {R"({"_kivora":{"quota_low":1}})", "invalid type: integer `1`, expected a boolean", ""},
      {R"({"_kivora":{"tags":null}})", "invalid type: null, expected a sequence", ""},
      {R"({"_kivora":{"aspect_ratio":null}})", "invalid type: null, expected a string", ""},
      {R"({"items":[null]})", "invalid type: null, expected struct FeedItemWireIn", ""},
      {R"({"items":[{"title":null}]})", "invalid type: null, expected a string", ""},
      {R"({"items":[{"external_url":null}]})", "invalid type: null, expected a string", ""},
      {R"({"items":[{"date_published":"2024-05-01"}]})", "premature end of input", ""},
      {R"({"items":[{"date_published":"2024-05-01T08:30:00Zx"}]})", "trailing input", ""},
      {R"({"items":[{"date_published":5}]})",
       "invalid type: integer `5`, expected an RFC 3339 formatted date and time string", ""},
      {R"({"items":[{"_kivora":null}]})", "invalid type: null, expected struct FeedItemExtensionIn", ""},
      {R"({"items":[{"_kivora":{"hotspots":null}}]})", "invalid type: null, expected a sequence", ""},
      {R"({"items":[{"_kivora":{"designer":null}}]})", "invalid type: null, expected a string", ""},
      {R"({"items":[{"_kivora":{"has_news_content":"no"}}]})", R"(invalid type: string "no", expected a boolean)", ""},
      {R"({"items":[{"_kivora":{"hotspots":["x"]}}]})", R"(invalid type: string "x", expected struct FeedHotspot)", ""},
      {R"({"items":[{"_kivora":{"hotspots":[{"x":1.5}]}}]})", "invalid type: floating point `1.5`, expected i32", ""},
      {R"({"items":[{"_kivora":{"hotspots":[{"x":1e3}]}}]})", "invalid type: floating point `1000.0`, expected i32",
       ""},
      {R"({"items":[{"_kivora":{"hotspots":[{"x":2147483648}]}}]})",
       "invalid value: integer `2147483648`, expected i32", ""},
      {R"({"items":[{"_kivora":{"hotspots":[{"y":-2147483649}]}}]})",
       "invalid value: integer `-2147483649`, expected i32", ""},
      {R"({"items":[{"_kivora":{"hotspots":[{"title":null}]}}]})", "invalid type: null, expected a string", ""},
      {R"({"items":[{"_kivora":{"hotspots":[[1,2,"t","d",5]]}}]})", "trailing characters",
       "invalid length 5, expected fewer elements in array"},
      {R"([null,null,null,"",{},[],0])", "trailing characters", "invalid length 7, expected fewer elements in array"},
  });
}

TEST(ChannelFeedTest, UnknownKeysAreSkippedWhateverTheyHold) {
  auto channel = read_text<ChannelFeed>(
      R"({"x":{"a":[{"b":[[[{"c":null}]]]}]},"title":"T","items":[{"y":[[],{}],"id":"i","url":"u"}],"z":-0.5})");
  EXPECT_EQ(channel.title, "T");
  EXPECT_EQ(channel.items.at(0).id, "i");
  // The channel's own title may be null, an item's may not.
  EXPECT_EQ(read_text<ChannelFeed>(R"({"title":null,"items":[{"title":"i"}]})").items.at(0).title, "i");
}

TEST(ChannelFeedTest, ErrorsInTextCarryTheirPosition) {
  EXPECT_EQ(text_error<ChannelFeed>("{\"items\":[\n{\"title\":null}]}"),
            "invalid type: null, expected a string at line 2 column 13");
  EXPECT_EQ(text_error<ChannelFeed>(R"({"title":"a","title":"b"})"), "duplicate field `title` at line 1 column 20");
  // A parsed tree has already kept the last value.
  EXPECT_EQ(read_tree<ChannelFeed>(R"({"title":"a","title":"b"})").title, "b");
}

TEST(ChannelFeedTest, ItemsAndChannelsConvertFromTheirWireObjects) {
  FeedItemWireIn wire;
  wire.id = "i";
  wire.content_text = "dropped";
  wire.extension.has_news_content = false;
  wire.extension.hotspots = {hotspot(1, 2, "t", "d")};
  FeedItem item = feed_item_from_wire(std::move(wire));
  EXPECT_EQ(item.id, "i");
  EXPECT_EQ(item.content_text, "");
  EXPECT_EQ(item.hotspots.size(), 1u);

  ChannelFeedWireIn channel;
  channel.extension.uuid = "u";
  channel.items.emplace_back().id = "a";
  ChannelFeed feed = channel_feed_from_wire(std::move(channel));
  EXPECT_EQ(feed.uuid, "u");
  EXPECT_EQ(feed.items.at(0).id, "a");
}

}  // namespace
}  // namespace kivora
