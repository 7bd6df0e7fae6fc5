#include "src/core/service_records/account_status.h"

#include "lib/json/record.h"

namespace kivora {

const json::RecordDesc& json_record(std::type_identity<PointsSummary>) {
  static const json::RecordDesc desc = json::record<PointsSummary>("PointsSummary")
                                           .field<&PointsSummary::period>("period")
                                           .field<&PointsSummary::monthly_quota>("monthly_quota")
                                           .field<&PointsSummary::monthly_used>("monthly_used")
                                           .field<&PointsSummary::monthly_remaining>("monthly_remaining")
                                           .field<&PointsSummary::bonus_points>("bonus_points")
                                           .field<&PointsSummary::total_remaining>("total_remaining")
                                           .field<&PointsSummary::max_custom_subs>("max_custom_subs")
                                           .field<&PointsSummary::active_custom_subs>("active_custom_subs")
                                           .field<&PointsSummary::resets_at>("resets_at");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<Status>) {
  static const json::RecordDesc desc = json::record<Status>("Status")
                                           .field<&Status::email>("email")
                                           .field<&Status::tier>("tier")
                                           .field<&Status::tiers>("tiers")
                                           .field<&Status::expires_at>("expires_at")
                                           .field<&Status::points>("points");
  return desc;
}

}  // namespace kivora
