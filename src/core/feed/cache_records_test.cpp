#include "src/core/feed/cache_records.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "src/core/feed/feed_test_support.h"
#include "lib/json/json.h"

namespace kivora {
namespace {

using namespace testing_support;

constexpr std::string_view kEmptyBundle =
    R"({"version":"https://jsonfeed.org/version/1.1","title":"kivora","_kivora":{"groups":[],"sources":[]},"items":[]})";

TEST(CachedFileTest, DownloadTimeIsKeptInUtc) {
  auto file = read_text<CachedFile>(R"({"file":"20240501/a.jpg","downloaded_at":"2024-05-01T10:30:00+02:00"})");
  EXPECT_EQ(file.file, "20240501/a.jpg");
  EXPECT_EQ(json::json_write_compact(file), R"({"file":"20240501/a.jpg","downloaded_at":"2024-05-01T08:30:00Z"})");
}

TEST(CachedFileTest, ArrayForm) {
  auto file = read_text<CachedFile>(R"(["20240501/a.jpg","2024-05-01T08:30:00Z"])");
  EXPECT_EQ(file.file, "20240501/a.jpg");
  EXPECT_EQ(file.downloaded_at, *json::parse_rfc3339("2024-05-01T08:30:00Z"));
  EXPECT_EQ(text_error_message<CachedFile>(R"(["20240501/a.jpg"])"),
            "invalid length 1, expected struct CachedFile with 2 elements");
  EXPECT_EQ(text_error<CachedFile>(R"(["a","2024-05-01T08:30:00Z",1])"), "trailing characters at line 1 column 29");
  EXPECT_EQ(tree_error<CachedFile>(R"(["a","2024-05-01T08:30:00Z",1])"),
            "invalid length 3, expected fewer elements in array");
}

struct BadRecord {
  std::string_view document;
  std::string_view error;
};

TEST(CacheRecordsTest, BadRecordsFailWithTheirMessage) {
  const BadRecord file_cases[] = {
      {R"({"file":"a","file":"b","downloaded_at":"2024-05-01T08:30:00Z"})", "duplicate field `file`"},
      {R"({"file":"a"})", "missing field `downloaded_at`"},
      {R"({"file":null,"downloaded_at":"2024-05-01T08:30:00Z"})", "invalid type: null, expected a string"},
      {R"({"file":"a","downloaded_at":"2024-05-01"})", "premature end of input"},
      {R"(null)", "invalid type: null, expected struct CachedFile"},
  };
  for (const auto& c : file_cases) EXPECT_EQ(text_error_message<CachedFile>(c.document), c.error) << c.document;

  const BadRecord refresh_cases[] = {
      {R"({"at":"2024-05-01T08:30:00Z","ok":1})", "missing field `total`"},
      {R"({"total":1})", "missing field `at`"},
      {R"({"at":"2024-05-01T08:30:00Z","ok":-1,"total":1})", "invalid value: integer `-1`, expected usize"},
      {R"({"at":"2024-05-01T08:30:00Z","ok":"1","total":1})", R"(invalid type: string "1", expected usize)"},
      {R"(["2024-05-01T08:30:00Z",1])", "invalid length 2, expected struct RefreshResult with 3 elements"},
  };
  for (const auto& c : refresh_cases) EXPECT_EQ(text_error_message<RefreshResult>(c.document), c.error) << c.document;

  const BadRecord channel_cases[] = {
      {R"({"feed":{}})", "missing field `url`"},
      {R"({})", "missing field `url`"},
      {R"({"url":"https://a.test/c.json"})", "missing field `feed`"},
      {R"({"url":"u","feed":{"items":[{"title":null}]}})", "invalid type: null, expected a string"},
      {R"(["u"])", "invalid length 1, expected struct CachedChannel with 2 elements"},
  };
  for (const auto& c : channel_cases) EXPECT_EQ(text_error_message<CachedChannel>(c.document), c.error) << c.document;
}

TEST(CacheRecordsTest, NullInPlaceOfARecordInAMapFails) {
  using Files = std::unordered_map<std::string, CachedFile>;
  EXPECT_EQ(text_error_message<Files>(R"({"https://a.test/x.jpg":null})"),
            "invalid type: null, expected struct CachedFile");
  using Channels = std::unordered_map<std::string, CachedChannel>;
  EXPECT_EQ(text_error_message<Channels>(R"({"c":null})"),
            "invalid type: null, expected struct CachedChannel");
}

TEST(CacheRecordsTest, AbsentRefreshReadsAsNothing) {
  EXPECT_EQ(read_text<std::optional<RefreshResult>>("null"), std::nullopt);
}

TEST(RefreshResultTest, CountsAreNotCompared) {
  constexpr std::string_view text = R"({"at":"2024-05-01T08:30:00Z","ok":7,"total":3})";
  auto result = read_text<RefreshResult>(text);
  EXPECT_EQ(result.ok, 7u);
  EXPECT_EQ(result.total, 3u);
  EXPECT_EQ(json::json_write_compact(result), text);
}

TEST(RefreshResultTest, CountsUseTheWholeUnsignedRange) {
  constexpr std::string_view text = R"({"at":"2024-05-01T08:30:00.500Z","ok":18446744073709551615,"total":0})";
  EXPECT_EQ(rewrite<RefreshResult>(text), text);
}

TEST(CachedExternalThumbTest, EmptyObjectTakesDefaultsAndIsWrittenWhole) {
  auto thumb = read_text<CachedExternalThumb>("{}");
  EXPECT_EQ(thumb, CachedExternalThumb{});
  EXPECT_EQ(json::json_write_compact(thumb),
            std::string(R"({"url":"","title":"","description":null,"favicon":null,"feed":)") + std::string(kEmptyBundle) +
                "}");
}

TEST(CachedExternalThumbTest, ArrayFormFillsMissingTrailingValues) {
  auto thumb = read_text<CachedExternalThumb>(R"(["https://a.test/thumb.json","A"])");
  EXPECT_EQ(thumb.url, "https://a.test/thumb.json");
  EXPECT_EQ(thumb.title, "A");
  EXPECT_EQ(thumb.feed, ThumbFeedWireIn{});
}

TEST(CachedExternalThumbTest, RoundTripKeepsTheBundle) {
  constexpr std::string_view text =
      R"({"url":"https://a.test/thumb.json","title":"A","description":"d","favicon":"https://a.test/i.png",)"
      R"("feed":{"version":"https://jsonfeed.org/version/1.1","title":"kivora","language":"ja","_kivora":{"groups":[],)"
      R"("sources":[{"name":"s","title":"S","description":null,"link":null,"favicon":null,"avg_daily_news":2.5,)"
      R"("group":null,"designers":[]}]},"items":[]}})";
  EXPECT_EQ(rewrite<CachedExternalThumb>(text), text);
}

TEST(CachedChannelTest, ExtraKeyIsDroppedOnWriting) {
  auto channel = read_text<CachedChannel>(R"({"url":"https://a.test/c.json","etag":"x","feed":{"title":"T"}})");
  EXPECT_EQ(channel.url, "https://a.test/c.json");
  EXPECT_EQ(channel.feed.title, "T");
  EXPECT_EQ(json::json_write_compact(channel),
            R"({"url":"https://a.test/c.json","feed":{"version":"https://jsonfeed.org/version/1.1","title":"T",)"
            R"("_kivora":{"uuid":"","name":"","is_custom":false,"pending_first_sync":false,"quota_low":false,)"
            R"("tags":[]},"items":[]}})");
}

}  // namespace
}  // namespace kivora
