#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "lib/json/json.h"
#include "src/core/service_records/account_status.h"
#include "src/core/service_records/custom_catalog.h"
#include "src/core/service_records/custom_subscription.h"

namespace kivora {
namespace {

using json::json_read_document;
using json::json_write_compact;

TEST(ServiceRecordsTest, StatusIsWrittenWithEveryKeyInOrder) {
  Status status;
  status.email = "a@example.org";
  status.tier = "Pro";
  status.tiers = {"plus", "pro"};
  EXPECT_EQ(json_write_compact(status),
            R"({"email":"a@example.org","tier":"Pro","tiers":["plus","pro"],"expires_at":null,"points":null})");

  status.expires_at = "2025-12-31";
  status.points = PointsSummary{"2024-05", 100, 30, 70, 5, 75, 3, 1, "2024-06-01T00:00:00Z"};
  EXPECT_EQ(json_write_compact(status),
            R"({"email":"a@example.org","tier":"Pro","tiers":["plus","pro"],"expires_at":"2025-12-31",)"
            R"("points":{"period":"2024-05","monthly_quota":100,"monthly_used":30,"monthly_remaining":70,)"
            R"("bonus_points":5,"total_remaining":75,"max_custom_subs":3,"active_custom_subs":1,)"
            R"("resets_at":"2024-06-01T00:00:00Z"}})");
  EXPECT_EQ(json_read_document<Status>(json_write_compact(status)).value(), status);
}

TEST(ServiceRecordsTest, CustomSubscriptionKeepsSixtyFourBitIdsAndWritesNonFiniteAsNull) {
  CustomSubscription sub;
  sub.id = 9007199254740993;  // not representable as a double
  sub.combo_uuid = "c-1";
  sub.source_id = -5000000000;
  sub.designer_id = INT64_MAX;
  sub.favicon = "/favicon/x.png";
  sub.avg_daily_news = std::nan("");
  sub.unit_cost = 4;
  sub.enabled = true;
  sub.status = "active";
  const std::string written = json_write_compact(sub);
  EXPECT_EQ(written,
            R"({"id":9007199254740993,"combo_uuid":"c-1","source_id":-5000000000,)"
            R"("designer_id":9223372036854775807,"source_name":"","source_title":"","designer_name":"",)"
            R"("designer_title":"","favicon":"/favicon/x.png","avg_daily_news":null,"aspect_ratio":"",)"
            R"("resolution":"","unit_cost":4,"is_free_overlap":false,"enabled":true,"status":"active",)"
            R"("feed_url":"","created_at":""})");

  auto read = json_read_document<CustomSubscription>(written);
  ASSERT_TRUE(read.ok()) << read.error().to_string();
  EXPECT_EQ(read->id, 9007199254740993);
  EXPECT_EQ(read->source_id, -5000000000);
  EXPECT_EQ(read->designer_id, INT64_MAX);
  EXPECT_FALSE(read->avg_daily_news.has_value());

  sub.avg_daily_news = 12.5;
  EXPECT_EQ(json_read_document<CustomSubscription>(json_write_compact(sub)).value(), sub);
}

TEST(ServiceRecordsTest, EmptyCatalogueWritesEmptyListsAndMap) {
  EXPECT_EQ(json_write_compact(CustomCatalog{}),
            R"({"enabled":false,"aspect_ratios":[],"resolutions":[],"groups":[],"sources":[],)"
            R"("designers":[],"free_map":{},"points":null})");
}

TEST(ServiceRecordsTest, FullCatalogueRoundTrips) {
  CustomCatalog catalog;
  catalog.enabled = true;
  catalog.aspect_ratios = {"16:9", "21:9"};
  catalog.resolutions = {{"2K", 2}, {"4K", 4}};
  catalog.groups = {{"news", "News", "Daily news"}};
  catalog.sources = {{7, "bbc", "BBC", "", "/favicon/bbc.png", "news", 40.5, "plus", "Plus", true}};
  CatalogDesigner designer{8, "ann", "Ann", "", std::nullopt, std::nullopt, false, {}};
  designer.capabilities["16:9"] = {"2K", "4K"};
  catalog.designers = {designer};
  catalog.free_map["7:8:16:9"] = "2K";
  catalog.points = PointsSummary{};
  EXPECT_EQ(json_write_compact(catalog.sources[0]),
            R"({"id":7,"name":"bbc","title":"BBC","description":"","favicon":"/favicon/bbc.png",)"
            R"("group":"news","avg_daily_news":40.5,"min_tier":"plus","min_tier_name":"Plus","locked":true})");
  EXPECT_EQ(json_write_compact(designer),
            R"({"id":8,"name":"ann","title":"Ann","description":"","min_tier":null,"min_tier_name":null,)"
            R"("locked":false,"capabilities":{"16:9":["2K","4K"]}})");

  auto read = json_read_document<CustomCatalog>(json_write_compact(catalog));
  ASSERT_TRUE(read.ok()) << read.error().to_string();
  EXPECT_EQ(*read, catalog);
}

TEST(ServiceRecordsTest, UnknownKeysAreSkippedAndMissingKeysDefault) {
  auto sub = json_read_document<CustomSubscription>(R"({"id":3,"future":{"a":[1,2]},"enabled":true})");
  ASSERT_TRUE(sub.ok()) << sub.error().to_string();
  EXPECT_EQ(sub->id, 3);
  EXPECT_TRUE(sub->enabled);

  auto catalog = json_read_document<CustomCatalog>(
      R"({"x":1,"sources":[{"id":1,"y":null}],"designers":[{"id":2,"z":"q"}],"points":{"w":0,"bonus_points":9}})");
  ASSERT_TRUE(catalog.ok()) << catalog.error().to_string();
  EXPECT_EQ(catalog->sources.at(0).id, 1);
  EXPECT_EQ(catalog->designers.at(0).id, 2);
  EXPECT_EQ(catalog->points->bonus_points, 9);

  EXPECT_EQ(json_read_document<Status>("{}").value(), Status{});
}

TEST(ServiceRecordsTest, WrongTypesNameTheRecord) {
  auto fails = [](auto read) -> std::string { return read.ok() ? "read" : read.error().to_string(); };
  EXPECT_EQ(fails(json_read_document<Status>("[1]")), "invalid type: integer `1`, expected a string at line 1 column 2");
  EXPECT_EQ(fails(json_read_document<Status>(R"({"points":true})")),
            "invalid type: boolean `true`, expected struct PointsSummary at line 1 column 14");
  EXPECT_EQ(fails(json_read_document<CustomCatalog>(R"({"groups":[3]})")),
            "invalid type: integer `3`, expected struct CatalogGroup at line 1 column 12");
  EXPECT_EQ(fails(json_read_document<CustomCatalog>(R"({"resolutions":"2K"})")),
            "invalid type: string \"2K\", expected a sequence at line 1 column 19");
  EXPECT_EQ(fails(json_read_document<CustomSubscription>(R"({"id":1.5})")),
            "invalid type: floating point `1.5`, expected i64 at line 1 column 9");
  EXPECT_EQ(fails(json_read_document<CatalogDesigner>("null")),
            "invalid type: null, expected struct CatalogDesigner at line 1 column 4");
}

}  // namespace
}  // namespace kivora
