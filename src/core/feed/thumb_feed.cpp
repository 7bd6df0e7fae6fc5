#include "src/core/feed/thumb_feed.h"

#include "src/core/feed/asset_address.h"
#include "src/core/feed/json_feed.h"
#include "lib/json/record.h"

namespace kivora {
namespace {

void reduce_source_address(ThumbSource& source) { feed_detail::keep_service_asset_as_path(source.favicon); }

// The root as read: the envelope's own keys are skipped like any other.
const json::RecordDesc& root_desc() {
  static const json::RecordDesc desc = json::record<ThumbFeedWireIn>("ThumbFeedWireIn")
                                           .field<&ThumbFeedWireIn::language>("language")
                                           .field<&ThumbFeedWireIn::extension>("_kivora");
  return desc;
}

}  // namespace

const json::RecordDesc& json_record(std::type_identity<ThumbGroup>) {
  static const json::RecordDesc desc = json::record<ThumbGroup>("ThumbGroup")
                                           .field<&ThumbGroup::name>("name")
                                           .field<&ThumbGroup::title>("title")
                                           .field<&ThumbGroup::description>("description");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<ThumbDesigner>) {
  static const json::RecordDesc desc = json::record<ThumbDesigner>("ThumbDesigner")
                                           .field<&ThumbDesigner::name>("name")
                                           .field<&ThumbDesigner::title>("title")
                                           .field<&ThumbDesigner::channels>("channels");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<ThumbSource>) {
  static const json::RecordDesc desc = json::record<ThumbSource>("ThumbSource")
                                           .field<&ThumbSource::name>("name")
                                           .field<&ThumbSource::title>("title")
                                           .field<&ThumbSource::description>("description")
                                           .field<&ThumbSource::link>("link")
                                           .field<&ThumbSource::favicon, json::empty_as_absent>("favicon")
                                           .field<&ThumbSource::avg_daily_news>("avg_daily_news")
                                           .field<&ThumbSource::group>("group")
                                           .field<&ThumbSource::designers>("designers")
                                           .after_read<&reduce_source_address>();
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<ThumbExtensionWire>) {
  static const json::RecordDesc desc = json::record<ThumbExtensionWire>("ThumbExtensionWire")
                                           .field<&ThumbExtensionWire::groups>("groups")
                                           .field<&ThumbExtensionWire::sources>("sources");
  return desc;
}

}  // namespace kivora

namespace json {

base::Result<void> Codec<kivora::ThumbFeedWireIn>::read(TextSource& source, kivora::ThumbFeedWireIn& out) {
  return read_record(source, kivora::root_desc(), &out);
}

base::Result<void> Codec<kivora::ThumbFeedWireIn>::read(ValueSource& source, kivora::ThumbFeedWireIn& out) {
  return read_record(source, kivora::root_desc(), &out);
}

void Codec<kivora::ThumbFeedWireIn>::write(Writer& writer, const kivora::ThumbFeedWireIn& value) {
  writer.begin_object();
  writer.key("version");
  writer.string(kivora::feed_detail::kJsonFeedVersion);
  writer.key("title");
  writer.string(kivora::feed_detail::kFallbackTitle);
  if (!value.language.empty()) {
    writer.key("language");
    writer.string(value.language);
  }
  writer.key("_kivora");
  json::write(writer, value.extension);
  writer.key("items");
  writer.begin_array();
  writer.end_array();
  writer.end_object();
}

}  // namespace json
