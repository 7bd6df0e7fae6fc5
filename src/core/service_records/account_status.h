#pragma once

// The member's account as the service last described it; the account client holds it and
// state.json keeps a copy, so that the settings can show it before the service answers.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "lib/json/declare.h"

namespace kivora {

// The member's points balance.
struct PointsSummary {
  std::string period;
  int64_t monthly_quota = 0;
  int64_t monthly_used = 0;
  int64_t monthly_remaining = 0;
  int64_t bonus_points = 0;
  int64_t total_remaining = 0;
  int64_t max_custom_subs = 0;
  int64_t active_custom_subs = 0;
  std::string resets_at;  // RFC 3339 text, kept as the service wrote it

  friend bool operator==(const PointsSummary&, const PointsSummary&) = default;
};

struct Status {
  std::string email;
  std::string tier;                       // display name of the current tier; empty when none
  std::vector<std::string> tiers;         // tier slugs, in the service's order
  std::optional<std::string> expires_at;  // end of the current membership, as the service wrote it
  std::optional<PointsSummary> points;

  friend bool operator==(const Status&, const Status&) = default;
};

const json::RecordDesc& json_record(std::type_identity<PointsSummary>);
const json::RecordDesc& json_record(std::type_identity<Status>);

}  // namespace kivora
