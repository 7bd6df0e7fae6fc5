#pragma once

// One of the member's custom subscriptions: a designer, an aspect ratio, a resolution and a
// news source that the service turns into a channel of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "lib/json/declare.h"

namespace kivora {

struct CustomSubscription {
  int64_t id = 0;
  std::string combo_uuid;  // the key of the channel the subscription feeds
  int64_t source_id = 0;
  int64_t designer_id = 0;
  std::string source_name;
  std::string source_title;
  std::string designer_name;
  std::string designer_title;
  std::optional<std::string> favicon;
  std::optional<double> avg_daily_news;
  std::string aspect_ratio;
  std::string resolution;
  int64_t unit_cost = 0;
  bool is_free_overlap = false;
  bool enabled = false;
  std::string status;  // "active", "paused", "quota_low", "tier_locked" or a word of a newer service
  std::string feed_url;
  std::string created_at;

  friend bool operator==(const CustomSubscription&, const CustomSubscription&) = default;
};

const json::RecordDesc& json_record(std::type_identity<CustomSubscription>);

}  // namespace kivora
