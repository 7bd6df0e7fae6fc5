#include "src/service/telemetry/build_report.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include <fmt/format.h>

#include "base/ascii.h"

#include "lib/json/desc.h"
#include "src/desktop/platform/registry.h"

namespace kivora::telemetry {

namespace {

constexpr int64_t kActivityGapSecs = 6 * 3600;
constexpr size_t kMostSources = 64;

bool has_activity(const TelemetryState& t) {
  return t.rotations != 0 || t.manual_next != 0 || t.widget_expands != 0 || t.article_clicks != 0;
}

// Whether less than the gap lies between the two instants, nanoseconds counted.
bool within_gap(json::UtcTime earlier, json::UtcTime now) {
  const __int128 nanos = static_cast<__int128>(now.unix_secs - earlier.unix_secs) * 1'000'000'000 +
                         (static_cast<int64_t>(now.nanos) - static_cast<int64_t>(earlier.nanos));
  return nanos < static_cast<__int128>(kActivityGapSecs) * 1'000'000'000;
}

TelemetryDeltas deltas_of(const TelemetryState& t) {
  return {t.rotations, t.manual_next, t.widget_expands, t.article_clicks, t.source_clicks,
          t.sync_ok,   t.sync_fail,   t.dl_fast,        t.dl_medium,      t.dl_slow};
}

// The news sources of the subscribed channels that need no tier, in subscription order.
std::vector<std::string> subscribed_sources(const Config& config, const State& state) {
  std::vector<std::string> names;
  if (!state.thumb) return names;
  for (const std::string& uuid : config.subscriptions) {
    const ThumbSource* holder = nullptr;
    const ThumbChannel* found = nullptr;
    for (const ThumbSource& source : state.thumb->sources()) {
      for (const ThumbDesigner& designer : source.designers) {
        for (const ThumbChannel& channel : designer.channels) {
          if (found == nullptr && channel.uuid == uuid) {
            found = &channel;
            holder = &source;
          }
        }
      }
    }
    if (found == nullptr || found->min_tier) continue;
    if (std::find(names.begin(), names.end(), holder->name) == names.end()) names.push_back(holder->name);
    if (names.size() >= kMostSources) break;
  }
  return names;
}

template <class E>
std::string enum_text(E value) {
  for (const auto& variant : json_enum(std::type_identity<E>{}).variants) {
    if (variant.value == static_cast<int64_t>(value)) return variant.name;
  }
  return {};
}

// Days since 1970-01-01 of a "%Y-%m-%d" day.
std::optional<int64_t> day_number(std::string_view text) {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  const char* end = text.data() + text.size();
  auto [p1, e1] = std::from_chars(text.data(), end, year);
  if (e1 != std::errc() || p1 == end || *p1 != '-') return std::nullopt;
  auto [p2, e2] = std::from_chars(p1 + 1, end, month);
  if (e2 != std::errc() || p2 - p1 > 3 || p2 == end || *p2 != '-') return std::nullopt;
  auto [p3, e3] = std::from_chars(p2 + 1, end, day);
  if (e3 != std::errc() || p3 != end || p3 - p2 > 3) return std::nullopt;
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
  // Days from civil (proleptic Gregorian).
  const int64_t y = year - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

std::optional<TelemetryReport> build_report(const Config& config, State& state, std::string_view today,
                                            json::UtcTime now, const DisplayProfile& display, bool autostart,
                                            bool launched_at_login) {
  if (!config.send_telemetry) return std::nullopt;
  TelemetryState& telemetry = state.telemetry;
  if (telemetry.first_seen_day.empty()) telemetry.first_seen_day = std::string(today);

  TelemetryReport report;
  report.presence = telemetry.last_presence_day != today;
  if (!report.presence) {
    if (!has_activity(telemetry)) return std::nullopt;
    if (telemetry.last_flush_at && within_gap(*telemetry.last_flush_at, now)) return std::nullopt;
  }
  report.deltas = deltas_of(telemetry);
  report.sources = subscribed_sources(config, state);
  report.os_version = os_version(platform::os_build_number());
  report.lang = std::string(i18n::language_code(config.language));
  report.install_age = install_age(telemetry.first_seen_day, today);
  report.screen_ratio = display.screen_ratio;
  report.screen_tier = display.screen_tier;
  report.displays = display.displays;
  report.appearance = display.appearance;
  report.autostart = autostart;
  report.launched_at_login = launched_at_login;
  report.show_widget = config.show_widget;
  report.hotspot_mode = config.show_hotspots ? enum_text(config.hotspot_mode) : "off";
  report.strategy = enum_text(config.strategy);
  report.rotate_bucket = rotate_bucket(config.rotate_minutes);
  report.designer = config.designer && !base::trim_ascii_whitespace(*config.designer).empty() ? *config.designer : "none";
  return report;
}

void subtract_sent(TelemetryState& telemetry, const TelemetryDeltas& sent) {
  auto less = [](uint32_t& stored, uint32_t carried) { stored = stored > carried ? stored - carried : 0; };
  less(telemetry.rotations, sent.rotations);
  less(telemetry.manual_next, sent.manual_next);
  less(telemetry.widget_expands, sent.widget_expands);
  less(telemetry.article_clicks, sent.article_clicks);
  less(telemetry.sync_ok, sent.sync_ok);
  less(telemetry.sync_fail, sent.sync_fail);
  less(telemetry.dl_fast, sent.dl_fast);
  less(telemetry.dl_medium, sent.dl_medium);
  less(telemetry.dl_slow, sent.dl_slow);
  for (const auto& [name, carried] : sent.source_clicks) {
    auto stored = telemetry.source_clicks.find(name);
    if (stored == telemetry.source_clicks.end()) continue;
    if (carried >= stored->second) {
      telemetry.source_clicks.erase(stored);
    } else {
      stored->second -= carried;
    }
  }
}

std::string utc_day(json::UtcTime time) {
  const std::time_t seconds = static_cast<std::time_t>(time.unix_secs);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  return fmt::format("{:04}-{:02}-{:02}", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

std::string install_age(std::string_view first_seen_day, std::string_view today) {
  const std::optional<int64_t> first = day_number(first_seen_day);
  const std::optional<int64_t> now = day_number(today);
  if (!first || !now) return "unknown";
  const int64_t days = *now - *first;
  if (days < 1) return "d0";
  if (days <= 7) return "d1_7";
  if (days <= 30) return "d8_30";
  return "d30_plus";
}

std::string os_version(uint32_t build) {
  if (build == 0) return "Windows";
  return fmt::format("Windows {} ({})", build >= 22000 ? 11 : 10, build);
}

std::string rotate_bucket(uint32_t rotate_minutes) {
  if (rotate_minutes <= 5) return "1_5m";
  if (rotate_minutes <= 15) return "6_15m";
  if (rotate_minutes <= 30) return "16_30m";
  return "31_60m";
}

}  // namespace kivora::telemetry
