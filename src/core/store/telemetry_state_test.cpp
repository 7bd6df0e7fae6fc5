#include "src/core/store/telemetry_state.h"

#include <string>

#include <gtest/gtest.h>

#include "lib/json/json.h"

namespace kivora {
namespace {

using json::json_read_document;
using json::json_write_compact;

constexpr const char* kDefaultWritten =
    R"({"first_seen_day":"","last_presence_day":"","last_flush_at":null,"rotations":0,"manual_next":0,)"
    R"("widget_expands":0,"article_clicks":0,"source_clicks":{},"sync_ok":0,"sync_fail":0,"dl_fast":0,)"
    R"("dl_medium":0,"dl_slow":0})";

std::string telemetry_read_error(std::string_view text) {
  auto read = json_read_document<TelemetryState>(text);
  return read.ok() ? "read" : read.error().to_string();
}

TEST(TelemetryStateTest, DefaultIsWrittenWithAllKeysAndAnEmptyObjectReadsAsIt) {
  EXPECT_EQ(json_write_compact(TelemetryState{}), kDefaultWritten);
  EXPECT_EQ(json_read_document<TelemetryState>("{}").value(), TelemetryState{});
  EXPECT_EQ(json_read_document<TelemetryState>(R"({"last_flush_at":null})").value(), TelemetryState{});
}

TEST(TelemetryStateTest, RoundTripsEveryValue) {
  TelemetryState telemetry;
  telemetry.first_seen_day = "not a day";  // stored unchanged; only the report judges it
  telemetry.last_presence_day = "2024-05-01";
  telemetry.last_flush_at = json::UtcTime{1714552200, 500000000};
  telemetry.rotations = 4294967295;
  telemetry.manual_next = 1;
  telemetry.widget_expands = 2;
  telemetry.article_clicks = 3;
  telemetry.source_clicks = {{"bbc", 2}, {"nhk", 4294967295}};
  telemetry.sync_ok = 5;
  telemetry.sync_fail = 6;
  telemetry.dl_fast = 7;
  telemetry.dl_medium = 8;
  telemetry.dl_slow = 9;
  const std::string written = json_write_compact(telemetry);
  EXPECT_NE(written.find(R"("last_flush_at":"2024-05-01T08:30:00.500Z")"), std::string::npos) << written;
  EXPECT_EQ(json_read_document<TelemetryState>(written).value(), telemetry);
}

TEST(TelemetryStateTest, ValuesOutsideTheirKindFailTheRead) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"rotations":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 23"},
      {R"({"rotations":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 15"},
      {R"({"rotations":1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 16"},
      {R"({"source_clicks":{"a":-1}})", "invalid value: integer `-1`, expected u32 at line 1 column 24"},
      {R"({"first_seen_day":null})", "invalid type: null, expected a string at line 1 column 22"},
      {R"({"last_flush_at":"2024-05-01"})", "premature end of input at line 1 column 29"},
      {R"({"sync_ok":1,"sync_ok":2})", "duplicate field `sync_ok` at line 1 column 22"},
      {"true", "invalid type: boolean `true`, expected struct TelemetryState at line 1 column 4"},
  };
  for (const Case& c : cases) EXPECT_EQ(telemetry_read_error(c.text), c.error) << c.text;
}

TEST(TelemetryStateTest, ARepeatedSourceKeepsTheLaterCount) {
  auto read = json_read_document<TelemetryState>(R"({"source_clicks":{"a":1,"b":2,"a":3}})");
  ASSERT_TRUE(read.ok()) << read.error().to_string();
  EXPECT_EQ(read->source_clicks, (std::unordered_map<std::string, uint32_t>{{"a", 3}, {"b", 2}}));
}

TEST(TelemetryStateTest, ReadsTheArrayFormInKeyOrder) {
  auto read = json_read_document<TelemetryState>(R"(["2024-01-01","",null,7])");
  ASSERT_TRUE(read.ok()) << read.error().to_string();
  EXPECT_EQ(read->first_seen_day, "2024-01-01");
  EXPECT_EQ(read->rotations, 7u);
  EXPECT_EQ(telemetry_read_error("[\"\",\"\",null,0,0,0,0,{},0,0,0,0,0,1]"), "trailing characters at line 1 column 34");
}

}  // namespace
}  // namespace kivora
