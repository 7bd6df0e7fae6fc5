#include "src/core/config/config.h"
#include "lib/json/record.h"

namespace kivora {

const json::RecordDesc& json_record(std::type_identity<Config>) {
  using T = Config;
  static const json::RecordDesc desc = json::record<T>("Config")
                                           .field<&T::site_url>("site_url")
                                           .field<&T::language>("language")
                                           .field<&T::designer>("designer")
                                           .field<&T::subscriptions>("subscriptions")
                                           .field<&T::source_memory>("source_memory")
                                           .field<&T::selected_sources>("selected_sources")
                                           .field<&T::designer_subscriptions>("designer_subscriptions")
                                           .field<&T::profiles>("profiles")
                                           .field<&T::active_profile>("active_profile")
                                           .field<&T::refresh_minutes>("refresh_minutes")
                                           .field<&T::concurrency>("concurrency")
                                           .field<&T::rotate_minutes>("rotate_minutes")
                                           .field<&T::strategy>("strategy")
                                           .field<&T::news_hours>("news_hours")
                                           .field<&T::show_widget>("show_widget")
                                           .field<&T::show_hotspots>("show_hotspots")
                                           .field<&T::hotspot_mode>("hotspot_mode")
                                           .field<&T::hotspot_seconds>("hotspot_seconds")
                                           .field<&T::custom_desktop_overrides>("custom_desktop_overrides")
                                           .field<&T::custom_only_mode>("custom_only_mode")
                                           .field<&T::external_feeds>("external_feeds")
                                           .field<&T::external_only_mode>("external_only_mode")
                                           .field<&T::send_telemetry>("send_telemetry")
                                           .field<&T::widget_position>("widget_position");
  return desc;
}

const json::EnumDesc& json_enum(std::type_identity<Strategy>) {
  static const json::EnumDesc desc = json::enumeration<Strategy>(
      "Strategy",
      {{Strategy::LeastShown, "least_shown"}, {Strategy::Sequential, "sequential"}, {Strategy::Random, "random"}});
  return desc;
}

const json::EnumDesc& json_enum(std::type_identity<SourceMemory>) {
  static const json::EnumDesc desc = json::enumeration<SourceMemory>(
      "SourceMemory", {{SourceMemory::Global, "global"}, {SourceMemory::PerDesigner, "per_designer"}});
  return desc;
}

const json::EnumDesc& json_enum(std::type_identity<HotspotMode>) {
  static const json::EnumDesc desc = json::enumeration<HotspotMode>(
      "HotspotMode", {{HotspotMode::Always, "always"}, {HotspotMode::NewsPopup, "news_popup"}});
  return desc;
}

}  // namespace kivora

namespace kivora::i18n {

const json::EnumDesc& json_enum(std::type_identity<Language>) {
  static const json::EnumDesc desc = json::enumeration<Language>(
      "Language", {{Language::English, language_code(Language::English)},
                   {Language::SimplifiedChinese, language_code(Language::SimplifiedChinese)},
                   {Language::Japanese, language_code(Language::Japanese)}});
  return desc;
}

}  // namespace kivora::i18n
