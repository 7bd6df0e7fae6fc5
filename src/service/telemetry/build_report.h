#pragma once

// Whether a report is due, and the report: at most one per UTC day carries presence; beyond
// it a report goes out only after user activity and no sooner than six hours after the last
// accepted one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/core/config/config.h"
#include "lib/json/date_time.h"
#include "src/core/store/state.h"
#include "src/service/telemetry/report.h"

namespace kivora::telemetry {

// Called with the state's lock held; records the first day seen. Nothing when telemetry is
// off or no report is due.
std::optional<TelemetryReport> build_report(const Config& config, State& state, std::string_view today,
                                            json::UtcTime now, const DisplayProfile& display, bool autostart,
                                            bool launched_at_login);

// After an accepted report: each counter less what the report carried (0 at the least); a
// source's entry goes when the report carried all of it.
void subtract_sent(TelemetryState& telemetry, const TelemetryDeltas& sent);

// The UTC day, "%Y-%m-%d".
std::string utc_day(json::UtcTime time);

// "d0", "d1_7", "d8_30", "d30_plus" for the days from the first day to today; "unknown" when
// either is not a "%Y-%m-%d" day.
std::string install_age(std::string_view first_seen_day, std::string_view today);

// "Windows 11 ({build})" from build 22000, "Windows 10 ({build})" below, "Windows" for 0.
std::string os_version(uint32_t build);

// "1_5m", "6_15m", "16_30m", "31_60m".
std::string rotate_bucket(uint32_t rotate_minutes);

}  // namespace kivora::telemetry
