#include "src/core/store/telemetry_state.h"

#include "lib/json/record.h"

namespace kivora {

const json::RecordDesc& json_record(std::type_identity<TelemetryState>) {
  using T = TelemetryState;
  static const json::RecordDesc desc = json::record<T>("TelemetryState")
                                           .field<&T::first_seen_day>("first_seen_day")
                                           .field<&T::last_presence_day>("last_presence_day")
                                           .field<&T::last_flush_at>("last_flush_at")
                                           .field<&T::rotations>("rotations")
                                           .field<&T::manual_next>("manual_next")
                                           .field<&T::widget_expands>("widget_expands")
                                           .field<&T::article_clicks>("article_clicks")
                                           .field<&T::source_clicks>("source_clicks")
                                           .field<&T::sync_ok>("sync_ok")
                                           .field<&T::sync_fail>("sync_fail")
                                           .field<&T::dl_fast>("dl_fast")
                                           .field<&T::dl_medium>("dl_medium")
                                           .field<&T::dl_slow>("dl_slow");
  return desc;
}

}  // namespace kivora
