#pragma once

// The usage counters and the bookkeeping of the daily usage report, kept in state.json so
// that they survive restarts. Other modules count into it; the telemetry upload reads it.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "lib/json/date_time.h"
#include "lib/json/declare.h"

namespace kivora {

struct TelemetryState {
  std::string first_seen_day;     // UTC day "%Y-%m-%d"; empty until recorded; stored unchecked
  std::string last_presence_day;  // UTC day "%Y-%m-%d"; empty until recorded; stored unchecked
  std::optional<json::UtcTime> last_flush_at;
  uint32_t rotations = 0;
  uint32_t manual_next = 0;
  uint32_t widget_expands = 0;
  uint32_t article_clicks = 0;
  std::unordered_map<std::string, uint32_t> source_clicks;  // opened articles per source
  uint32_t sync_ok = 0;
  uint32_t sync_fail = 0;
  uint32_t dl_fast = 0;
  uint32_t dl_medium = 0;
  uint32_t dl_slow = 0;

  friend bool operator==(const TelemetryState&, const TelemetryState&) = default;
};

const json::RecordDesc& json_record(std::type_identity<TelemetryState>);

}  // namespace kivora
