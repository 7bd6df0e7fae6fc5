#include "src/core/config/feed_sources.h"

#include "lib/json/record.h"

namespace kivora {

const json::EnumDesc& json_enum(std::type_identity<ExternalFeedKind>) {
  static const json::EnumDesc desc = json::enumeration<ExternalFeedKind>(
      "ExternalFeedKind",
      {{ExternalFeedKind::Bundle, "bundle"}, {ExternalFeedKind::Channel, "channel"}, {ExternalFeedKind::Rss, "rss"}});
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<ExternalFeedSource>) {
  using T = ExternalFeedSource;
  static const json::RecordDesc desc = json::record<T>("ExternalFeedSource")
                                           .field<&T::id>("id")
                                           .field<&T::url>("url")
                                           .field<&T::kind>("kind")
                                           .field<&T::title>("title")
                                           .field<&T::enabled>("enabled")
                                           .field<&T::selected_channels>("selected_channels")
                                           .field<&T::known_channels>("known_channels");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<SourceProfile>) {
  using T = SourceProfile;
  static const json::RecordDesc desc = json::record<T>("SourceProfile")
                                           .field<&T::id>("id")
                                           .field<&T::name>("name")
                                           .field<&T::selected_sources>("selected_sources")
                                           .field<&T::designer_subscriptions>("designer_subscriptions");
  return desc;
}

}  // namespace kivora
