#include "src/core/service_records/custom_subscription.h"

#include "lib/json/record.h"

namespace kivora {

const json::RecordDesc& json_record(std::type_identity<CustomSubscription>) {
  using S = CustomSubscription;
  static const json::RecordDesc desc = json::record<S>("CustomSubscription")
                                           .field<&S::id>("id")
                                           .field<&S::combo_uuid>("combo_uuid")
                                           .field<&S::source_id>("source_id")
                                           .field<&S::designer_id>("designer_id")
                                           .field<&S::source_name>("source_name")
                                           .field<&S::source_title>("source_title")
                                           .field<&S::designer_name>("designer_name")
                                           .field<&S::designer_title>("designer_title")
                                           .field<&S::favicon>("favicon")
                                           .field<&S::avg_daily_news>("avg_daily_news")
                                           .field<&S::aspect_ratio>("aspect_ratio")
                                           .field<&S::resolution>("resolution")
                                           .field<&S::unit_cost>("unit_cost")
                                           .field<&S::is_free_overlap>("is_free_overlap")
                                           .field<&S::enabled>("enabled")
                                           .field<&S::status>("status")
                                           .field<&S::feed_url>("feed_url")
                                           .field<&S::created_at>("created_at");
  return desc;
}

}  // namespace kivora
