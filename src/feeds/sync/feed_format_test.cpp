#include "src/feeds/sync/feed_format.h"

#include <gtest/gtest.h>

#include <string>

#include "src/feeds/rss/xml_feed.h"

namespace kivora::sync {
namespace {

constexpr std::string_view kAddress = "https://feeds.example/news/feed";
constexpr std::string_view kImportId = "ext_0123456789abcdef";

constexpr std::string_view kRss =
    "<rss version=\"2.0\"><channel><title>RSS news</title><item><guid>r1</guid>"
    "<enclosure url=\"/pics/1.jpg\" type=\"image/jpeg\"/></item></channel></rss>";
constexpr std::string_view kJsonFeed =
    R"({"version":"https://jsonfeed.org/version/1.1","title":"JSON news",)"
    R"("items":[{"id":"j1","title":"One","image":"https://i.example/1.jpg"},{"id":"j2","title":"No image"}]})";
constexpr std::string_view kBundle =
    R"({"title":"A bundle","_kivora":{"sources":[{"name":"s","title":"S","designers":[)"
    R"({"name":"d","channels":[{"uuid":"c1","feed_url":"/c1.json"}]}]}]}})";

// "bundle", "rss" or "json channel", and what it holds; or the error.
std::string detect(std::string_view body, bool strict = false) {
  auto detected = detect_feed_format(body, kAddress, kImportId, strict);
  if (!detected) return "error: " + detected.error().to_string();
  if (const auto* bundle = std::get_if<FeedBundle>(&*detected)) {
    return "bundle " + bundle->title + " with " + std::to_string(bundle->feed.sources().size()) + " source(s)";
  }
  const auto& single = std::get<FeedChannel>(*detected);
  return std::string(single.kind == ChannelKind::rss ? "rss " : "json channel ") + single.title().value_or("untitled") +
         " keeping " + std::to_string(single.kept_items());
}

TEST(FeedFormatTest, Sniffing) {
  struct Case {
    const char* name;
    std::string body;
    const char* detected;
  };
  const Case cases[] = {
      {"XML", std::string(kRss), "rss RSS news keeping 1"},
      {"XML after a mark and white space", "\xEF\xBB\xBF \r\n\t" + std::string(kRss), "rss RSS news keeping 1"},
      {"JSON Feed", std::string(kJsonFeed), "json channel JSON news keeping 1"},
      {"JSON Feed after a mark", "\xEF\xBB\xBF\n" + std::string(kJsonFeed), "json channel JSON news keeping 1"},
      {"bundle with sources", std::string(kBundle), "bundle A bundle with 1 source(s)"},
      {"bundle with channels only", R"({"_kivora":{"channels":[{"uuid":"c","feed_url":"c.json"}]}})",
       "bundle feeds.example with 1 source(s)"},
      {"empty lists make no bundle", R"({"title":"T","_kivora":{"sources":[],"channels":[]}})",
       "json channel T keeping 0"},
      {"an extension that is no object", R"({"title":"T","_kivora":[{"sources":[1]}]})",
       "error: invalid type: map, expected a string"},
      {"empty", "", "error: empty feed response"},
      {"only white space", " \n\t ", "error: empty feed response"},
      {"only a mark", "\xEF\xBB\xBF", "error: empty feed response"},
      {"not JSON", "{\"title\": ", "error: invalid JSON or XML feed: EOF while parsing a value at line 1 column 10"},
      {"not UTF-8", "{\"title\": \"caf\xe9\"}",
       "error: invalid JSON or XML feed: invalid unicode code point at line 1 column 16"},
      {"not XML", "<rss><channel>",
       "error: invalid JSON or XML feed: Extra content at the end of the document at line 1 column 15"},
      {"a JSON array", "[1, 2]", "error: JSON feed root must be an object"},
      {"a JSON text", "\"feed\"", "error: JSON feed root must be an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(detect(c.body), c.detected) << c.name;
}

TEST(FeedFormatTest, SingleChannelsAreKeyedByTheImport) {
  for (std::string_view body : {kRss, kJsonFeed}) {
    auto detected = detect_feed_format(body, kAddress, kImportId, true);
    ASSERT_TRUE(detected) << detected.error().to_string();
    const auto& single = std::get<FeedChannel>(*detected);
    EXPECT_EQ(single.channel.uuid, "ext:ext_0123456789abcdef:self");
  }
  auto rss = detect_feed_format(kRss, kAddress, kImportId, false);
  EXPECT_EQ(std::get<FeedChannel>(*rss).channel.items.at(0).image, "https://feeds.example/pics/1.jpg");
}

TEST(FeedFormatTest, JsonChannels) {
  std::string long_title(121, 't');
  std::string long_text(1201, 'x');
  std::string body = R"({"title":"","items":[{"id":"a","title":")" + long_title + R"(","content_text":")" + long_text +
                     R"(","image":"https://i.example/a.jpg","_kivora":{"hotspots":[[250,500]]}},{"id":"b"}]})";
  auto detected = detect_feed_format(body, kAddress, kImportId, true);
  ASSERT_TRUE(detected) << detected.error().to_string();
  const auto& single = std::get<FeedChannel>(*detected);
  EXPECT_EQ(single.kind, ChannelKind::json_channel);
  EXPECT_EQ(single.title(), std::nullopt);
  ASSERT_EQ(single.kept_items(), 1u);
  const FeedItem& item = single.channel.items[0];
  EXPECT_EQ(item.title, std::string(120, 't') + "\u2026");
  EXPECT_EQ(item.content_text, std::string(1200, 'x') + "\u2026");
  ASSERT_EQ(item.hotspots.size(), 1u);
  EXPECT_EQ(item.hotspots[0].y, 500);

  // The channel document's own rules hold.
  EXPECT_EQ(detect(R"({"items":[{"title":null}]})"), "error: invalid type: null, expected a string");
}

TEST(FeedFormatTest, FeedsWithoutImages) {
  for (std::string_view body : {std::string_view(R"({"items":[{"id":"a"}]})"),
                                std::string_view("<rss><channel><item><title>t</title></item></channel></rss>")}) {
    auto strict = detect_feed_format(body, kAddress, kImportId, true);
    ASSERT_FALSE(strict) << body;
    EXPECT_NE(strict.error().kind<rss::NoImages>(), nullptr) << body;
    auto lenient = detect_feed_format(body, kAddress, kImportId, false);
    ASSERT_TRUE(lenient) << body;
    EXPECT_EQ(std::get<FeedChannel>(*lenient).kept_items(), 0u);
  }
  // A channel without entries has nothing to miss.
  EXPECT_EQ(detect(R"({"title":"T","items":[]})", true), "json channel T keeping 0");
}

TEST(FeedFormatTest, BundleEnvelope) {
  auto detected = detect_feed_format(
      R"({"title":"  ","description":"About","icon":"/icon.png","language":"ja","_kivora":{"sources":[{"name":"s"}]}})",
      kAddress, kImportId, true);
  ASSERT_TRUE(detected);
  const auto& bundle = std::get<FeedBundle>(*detected);
  EXPECT_EQ(bundle.title, "feeds.example");
  EXPECT_EQ(bundle.description, "About");
  EXPECT_EQ(bundle.favicon, "https://feeds.example/icon.png");
  EXPECT_EQ(bundle.feed.language, "ja");
}

}  // namespace
}  // namespace kivora::sync
