#include "src/service/account/wire_records.h"

#include "lib/json/json.h"
#include "lib/json/record.h"

namespace kivora::account {

const json::RecordDesc& json_record(std::type_identity<StartResponse>) {
  using R = StartResponse;
  static const json::RecordDesc desc = json::record<R>("StartResponse")
                                           .field<&R::device_code, json::required>("device_code")
                                           .field<&R::user_code, json::required>("user_code")
                                           .field<&R::verification_uri_complete, json::required>("verification_uri_complete")
                                           .field<&R::interval, json::required>("interval")
                                           .field<&R::expires_in, json::required>("expires_in");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<PollResponse>) {
  using R = PollResponse;
  static const json::RecordDesc desc = json::record<R>("PollResponse")
                                           .field<&R::status, json::required>("status")
                                           .field<&R::session_token>("session_token")
                                           .field<&R::access_token>("access_token")
                                           .field<&R::access_expires_at>("access_expires_at")
                                           .field<&R::tiers, json::null_as_empty>("tiers")
                                           .field<&R::email, json::null_as_empty>("email");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<TokenResponse>) {
  using R = TokenResponse;
  static const json::RecordDesc desc = json::record<R>("TokenResponse")
                                           .field<&R::access_token, json::required>("access_token")
                                           .field<&R::expires_at, json::required>("expires_at")
                                           .field<&R::tiers, json::null_as_empty>("tiers");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<MeUser>) {
  static const json::RecordDesc desc = json::record<MeUser>("MeUser").field<&MeUser::email, json::required>("email");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<MeTier>) {
  static const json::RecordDesc desc = json::record<MeTier>("MeTier")
                                           .field<&MeTier::slug, json::required>("slug")
                                           .field<&MeTier::name, json::required>("name");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<MeMembership>) {
  static const json::RecordDesc desc = json::record<MeMembership>("MeMembership")
                                           .field<&MeMembership::tier, json::required>("tier")
                                           .field<&MeMembership::expires_at>("expires_at");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<MeResponse>) {
  using R = MeResponse;
  static const json::RecordDesc desc = json::record<R>("MeResponse")
                                           .field<&R::user, json::required>("user")
                                           .field<&R::tier>("tier")
                                           .field<&R::tiers, json::null_as_empty>("tiers")
                                           .field<&R::memberships, json::null_as_empty>("memberships")
                                           .field<&R::points>("points");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<CustomSubscriptionsResponse>) {
  using R = CustomSubscriptionsResponse;
  static const json::RecordDesc desc = json::record<R>("CustomSubscriptionsResponse")
                                           .field<&R::points, json::required>("points")
                                           .field<&R::subscriptions>("subscriptions");
  return desc;
}

base::Result<json::JsonValue> json_value_from_slice(std::string_view bytes) { return json::json_parse_value(bytes); }

}  // namespace kivora::account
