#include "src/service/telemetry/build_report.h"

#include <gtest/gtest.h>

#include <limits>

#include "lib/json/json.h"
#include "src/service/telemetry/counters.h"

namespace kivora::telemetry {
namespace {

constexpr std::string_view kToday = "2030-03-10";
const json::UtcTime kNoon{1899374400, 0};  // 2030-03-10T12:00:00Z
const DisplayProfile kDisplay{"16:9", "1080p", "1", "dark"};

ThumbChannel channel(std::string uuid, std::optional<std::string> min_tier = std::nullopt) {
  ThumbChannel c;
  c.uuid = std::move(uuid);
  c.min_tier = std::move(min_tier);
  return c;
}

// Two sources; "science" holds a members' channel.
ThumbFeedWireIn bundle() {
  ThumbFeedWireIn feed;
  ThumbSource world{"world", "World", {}, {}, {}, {}, {}, {{"aurora", "Aurora", {channel("a-world"), channel("a-world-2")}}}};
  ThumbSource science{"science", "Science", {}, {}, {}, {}, {}, {{"aurora", "Aurora", {channel("a-science", "pro")}}}};
  feed.sources() = {world, science};
  return feed;
}

class BuildReportTest : public ::testing::Test {
 protected:
  std::optional<TelemetryReport> build(json::UtcTime now = kNoon, std::string_view today = kToday) {
    return build_report(config_, state_, today, now, kDisplay, true, false);
  }

  Config config_;
  State state_;
};

TEST_F(BuildReportTest, TheFirstFlushEverIsThePresenceReport) {
  config_.language = i18n::Language::Japanese;
  config_.strategy = Strategy::Random;
  config_.rotate_minutes = 16;
  config_.designer = "  mono ";
  auto report = build();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(state_.telemetry.first_seen_day, kToday);
  EXPECT_TRUE(report->presence);
  EXPECT_EQ(report->install_age, "d0");
  EXPECT_EQ(json::json_write_compact(*report),
            R"({"schema":1,"presence":true,"dist":"win","app_version":"0.1.10","os_version":"Windows","arch":"x86_64",)"
            R"("lang":"ja","install_age":"d0","screen_ratio":"16:9","screen_tier":"1080p","displays":"1",)"
            R"("appearance":"dark","autostart":true,"launched_at_login":false,"show_widget":true,)"
            R"("hotspot_mode":"always","strategy":"random","rotate_bucket":"16_30m","designer":"  mono ",)"
            R"("sources":[],"deltas":{"rotations":0,"manual_next":0,"widget_expands":0,"article_clicks":0,)"
            R"("source_clicks":{},"sync_ok":0,"sync_fail":0,"dl_fast":0,"dl_medium":0,"dl_slow":0}})");
}

TEST_F(BuildReportTest, NothingIsBuiltOrRecordedWhileTelemetryIsOff) {
  config_.send_telemetry = false;
  EXPECT_FALSE(build().has_value());
  EXPECT_TRUE(state_.telemetry.first_seen_day.empty());
}

TEST_F(BuildReportTest, AfterTheDaysPresenceOnlyActivitySixHoursLaterIsReported) {
  state_.telemetry.first_seen_day = "2030-03-01";
  state_.telemetry.last_presence_day = std::string(kToday);
  state_.telemetry.last_flush_at = json::UtcTime{kNoon.unix_secs - 6 * 3600 + 60, 0};
  state_.telemetry.sync_ok = 4;
  state_.telemetry.dl_fast = 9;
  state_.telemetry.source_clicks["world"] = 2;
  EXPECT_FALSE(build().has_value());  // no activity

  state_.telemetry.manual_next = 1;
  EXPECT_FALSE(build().has_value());  // 5 h 59 min
  EXPECT_FALSE(build(json::UtcTime{kNoon.unix_secs + 59, 999'999'999}).has_value());
  auto report = build(json::UtcTime{kNoon.unix_secs + 60, 0});
  ASSERT_TRUE(report.has_value());
  EXPECT_FALSE(report->presence);
  EXPECT_EQ(report->install_age, "d8_30");
  EXPECT_EQ(report->deltas.manual_next, 1u);
  EXPECT_EQ(report->deltas.source_clicks.at("world"), 2u);

  // A new UTC day brings presence back without activity.
  state_.telemetry.manual_next = 0;
  auto next_day = build(json::UtcTime{kNoon.unix_secs + 86400, 0}, "2030-03-11");
  ASSERT_TRUE(next_day.has_value());
  EXPECT_TRUE(next_day->presence);
}

TEST_F(BuildReportTest, SourcesAreTheFreeSubscribedChannelsSourcesOnceEach) {
  state_.thumb = bundle();
  config_.subscriptions = {"a-science", "unknown", "a-world", "a-world-2"};
  auto report = build();
  EXPECT_EQ(report->sources, std::vector<std::string>{"world"});
}

TEST_F(BuildReportTest, SettingsBuckets) {
  config_.show_hotspots = false;
  config_.designer = " \t";
  auto report = build();
  EXPECT_EQ(report->hotspot_mode, "off");
  EXPECT_EQ(report->designer, "none");
  config_.show_hotspots = true;
  config_.hotspot_mode = HotspotMode::NewsPopup;
  config_.designer.reset();
  state_.telemetry.last_presence_day.clear();
  report = build();
  EXPECT_EQ(report->hotspot_mode, "news_popup");
  EXPECT_EQ(report->designer, "none");

  EXPECT_EQ(rotate_bucket(1), "1_5m");
  EXPECT_EQ(rotate_bucket(5), "1_5m");
  EXPECT_EQ(rotate_bucket(6), "6_15m");
  EXPECT_EQ(rotate_bucket(30), "16_30m");
  EXPECT_EQ(rotate_bucket(31), "31_60m");
  EXPECT_EQ(os_version(0), "Windows");
  EXPECT_EQ(os_version(19045), "Windows 10 (19045)");
  EXPECT_EQ(os_version(22000), "Windows 11 (22000)");
}

TEST(InstallAge, DaysSinceTheFirstDay) {
  EXPECT_EQ(install_age("2030-03-10", "2030-03-10"), "d0");
  EXPECT_EQ(install_age("2030-03-11", "2030-03-10"), "d0");
  EXPECT_EQ(install_age("2030-03-09", "2030-03-10"), "d1_7");
  EXPECT_EQ(install_age("2030-03-03", "2030-03-10"), "d1_7");
  EXPECT_EQ(install_age("2030-03-02", "2030-03-10"), "d8_30");
  EXPECT_EQ(install_age("2030-01-29", "2030-02-28"), "d8_30");
  EXPECT_EQ(install_age("2028-02-28", "2028-03-31"), "d30_plus");
  EXPECT_EQ(install_age("", "2030-03-10"), "unknown");
  EXPECT_EQ(install_age("2030-02-30", "2030-03-10"), "unknown");
  EXPECT_EQ(install_age("2030/03/01", "2030-03-10"), "unknown");
  EXPECT_EQ(install_age("2030-03-01", "2030-03-10x"), "unknown");
  EXPECT_EQ(utc_day(kNoon), kToday);
}

TEST(SubtractSent, KeepsWhatWasCountedWhileTheReportWasOnItsWay) {
  TelemetryState stored;
  stored.rotations = 9;
  stored.manual_next = 1;
  stored.source_clicks = {{"world", 3}, {"tech", 5}, {"kept", 1}};
  TelemetryDeltas sent;
  sent.rotations = 7;
  sent.manual_next = 4;
  sent.source_clicks = {{"world", 3}, {"tech", 3}, {"gone", 2}};
  subtract_sent(stored, sent);
  EXPECT_EQ(stored.rotations, 2u);
  EXPECT_EQ(stored.manual_next, 0u);
  EXPECT_EQ(stored.source_clicks, (std::unordered_map<std::string, uint32_t>{{"tech", 2}, {"kept", 1}}));
}

TEST(Counters, SaturateAtTheLargestCount) {
  uint32_t counter = std::numeric_limits<uint32_t>::max() - 1;
  raise(counter);
  raise(counter);
  EXPECT_EQ(counter, std::numeric_limits<uint32_t>::max());
  raise(counter, 5);
  EXPECT_EQ(counter, std::numeric_limits<uint32_t>::max());
  TelemetryState telemetry;
  count_source_click(telemetry, "world");
  count_source_click(telemetry, "world");
  EXPECT_EQ(telemetry.source_clicks.at("world"), 2u);
}

}  // namespace
}  // namespace kivora::telemetry
