#pragma once

// The daily usage report: environment buckets and the counters since the last accepted
// report, written as one compact JSON object with every key, in this order.

#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "kivora_version.h"
#include "lib/json/declare.h"

namespace kivora::telemetry {

struct TelemetryDeltas {
  uint32_t rotations = 0;
  uint32_t manual_next = 0;
  uint32_t widget_expands = 0;
  uint32_t article_clicks = 0;
  std::unordered_map<std::string, uint32_t> source_clicks;
  uint32_t sync_ok = 0;
  uint32_t sync_fail = 0;
  uint32_t dl_fast = 0;
  uint32_t dl_medium = 0;
  uint32_t dl_slow = 0;

  friend bool operator==(const TelemetryDeltas&, const TelemetryDeltas&) = default;
};

// The screen, as buckets.
struct DisplayProfile {
  std::string screen_ratio;  // "16:9", "16:10", "21:9", "32:9", "4:3", "other"
  std::string screen_tier;   // "1080p", "2k", "4k", "5k_plus"
  std::string displays;      // "1", "2", "3_plus"
  std::string appearance;    // "dark", "light", "unknown"

  friend bool operator==(const DisplayProfile&, const DisplayProfile&) = default;
};

struct TelemetryReport {
  uint32_t schema = 1;
  bool presence = false;  // the day's presence report
  std::string dist = "win";
  std::string app_version = std::string(kVersion);
  std::string os_version;
  std::string arch = "x86_64";
  std::string lang;
  std::string install_age;
  std::string screen_ratio;
  std::string screen_tier;
  std::string displays;
  std::string appearance;
  bool autostart = false;
  bool launched_at_login = false;
  bool show_widget = false;
  std::string hotspot_mode;
  std::string strategy;
  std::string rotate_bucket;
  std::string designer;
  std::vector<std::string> sources;  // at most 64 news source names
  TelemetryDeltas deltas;

  friend bool operator==(const TelemetryReport&, const TelemetryReport&) = default;
};

const json::RecordDesc& json_record(std::type_identity<TelemetryDeltas>);
const json::RecordDesc& json_record(std::type_identity<TelemetryReport>);

}  // namespace kivora::telemetry
