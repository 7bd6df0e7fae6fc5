#include "src/service/telemetry/report.h"

#include "lib/json/record.h"

namespace kivora::telemetry {

const json::RecordDesc& json_record(std::type_identity<TelemetryDeltas>) {
  using D = TelemetryDeltas;
  static const json::RecordDesc desc = json::record<D>("TelemetryDeltas")
                                           .field<&D::rotations>("rotations")
                                           .field<&D::manual_next>("manual_next")
                                           .field<&D::widget_expands>("widget_expands")
                                           .field<&D::article_clicks>("article_clicks")
                                           .field<&D::source_clicks>("source_clicks")
                                           .field<&D::sync_ok>("sync_ok")
                                           .field<&D::sync_fail>("sync_fail")
                                           .field<&D::dl_fast>("dl_fast")
                                           .field<&D::dl_medium>("dl_medium")
                                           .field<&D::dl_slow>("dl_slow");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<TelemetryReport>) {
  using R = TelemetryReport;
  static const json::RecordDesc desc = json::record<R>("TelemetryReport")
                                           .field<&R::schema>("schema")
                                           .field<&R::presence>("presence")
                                           .field<&R::dist>("dist")
                                           .field<&R::app_version>("app_version")
                                           .field<&R::os_version>("os_version")
                                           .field<&R::arch>("arch")
                                           .field<&R::lang>("lang")
                                           .field<&R::install_age>("install_age")
                                           .field<&R::screen_ratio>("screen_ratio")
                                           .field<&R::screen_tier>("screen_tier")
                                           .field<&R::displays>("displays")
                                           .field<&R::appearance>("appearance")
                                           .field<&R::autostart>("autostart")
                                           .field<&R::launched_at_login>("launched_at_login")
                                           .field<&R::show_widget>("show_widget")
                                           .field<&R::hotspot_mode>("hotspot_mode")
                                           .field<&R::strategy>("strategy")
                                           .field<&R::rotate_bucket>("rotate_bucket")
                                           .field<&R::designer>("designer")
                                           .field<&R::sources>("sources")
                                           .field<&R::deltas>("deltas");
  return desc;
}

}  // namespace kivora::telemetry
