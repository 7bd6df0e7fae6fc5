#pragma once

// The service's answers that are read and never stored: the device sign-in's start and poll
// answers, the access token, the account, and the list of custom subscriptions. Unknown keys
// are skipped; a missing required key fails with "missing field `{key}`"; a value of the
// wrong type names the record ("struct StartResponse"). The records that state.json keeps
// are in src/service_records.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/result.h"
#include "lib/json/declare.h"
#include "lib/json/value.h"
#include "src/core/service_records/account_status.h"
#include "src/core/service_records/custom_subscription.h"

namespace kivora::account {

struct StartResponse {
  std::string device_code;
  std::string user_code;
  std::string verification_uri_complete;  // the page to open; it carries the code
  uint64_t interval = 0;                  // seconds between polls
  uint64_t expires_in = 0;                // seconds the code stays valid
};

struct PollResponse {
  std::string status;  // "ok", "pending", "slow_down", "denied" or another word
  std::optional<std::string> session_token;
  std::optional<std::string> access_token;
  std::optional<int64_t> access_expires_at;  // Unix seconds
  std::vector<std::string> tiers;
  std::string email;
};

struct TokenResponse {
  std::string access_token;
  int64_t expires_at = 0;  // Unix seconds
  std::vector<std::string> tiers;
};

struct MeUser {
  std::string email;
};

struct MeTier {
  std::string slug;
  std::string name;
};

struct MeMembership {
  std::string tier;  // a tier slug
  std::optional<std::string> expires_at;
};

struct MeResponse {
  MeUser user;
  std::optional<MeTier> tier;
  std::vector<MeTier> tiers;
  std::vector<MeMembership> memberships;
  std::optional<PointsSummary> points;
};

struct CustomSubscriptionsResponse {
  PointsSummary points;
  std::vector<CustomSubscription> subscriptions;
};

const json::RecordDesc& json_record(std::type_identity<StartResponse>);
const json::RecordDesc& json_record(std::type_identity<PollResponse>);
const json::RecordDesc& json_record(std::type_identity<TokenResponse>);
const json::RecordDesc& json_record(std::type_identity<MeUser>);
const json::RecordDesc& json_record(std::type_identity<MeTier>);
const json::RecordDesc& json_record(std::type_identity<MeMembership>);
const json::RecordDesc& json_record(std::type_identity<MeResponse>);
const json::RecordDesc& json_record(std::type_identity<CustomSubscriptionsResponse>);

// A whole answer body as a JSON value: one value, then only white space; nesting deeper than
// 128 levels fails.
base::Result<json::JsonValue> json_value_from_slice(std::string_view bytes);

}  // namespace kivora::account
