#include "src/core/feed/channel_wire.h"

#include "src/core/feed/asset_address.h"
#include "lib/json/record.h"

namespace kivora {
namespace {

void reduce_item_extension_address(FeedItemExtensionIn& extension) {
  feed_detail::keep_service_asset_as_path(extension.thumb_url);
}

void reduce_item_address(FeedItemWireIn& item) { feed_detail::keep_service_asset_as_path(item.image); }

void reduce_channel_address(ChannelFeedWireIn& channel) { feed_detail::keep_service_asset_as_path(channel.favicon); }

}  // namespace

const json::RecordDesc& json_record(std::type_identity<FeedHotspot>) {
  static const json::RecordDesc desc = json::record<FeedHotspot>("FeedHotspot")
                                           .field<&FeedHotspot::x>("x")
                                           .field<&FeedHotspot::y>("y")
                                           .field<&FeedHotspot::title>("title")
                                           .field<&FeedHotspot::description>("description");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<ChannelExtensionWire>) {
  using W = ChannelExtensionWire;
  static const json::RecordDesc desc = json::record<W>("ChannelExtensionWire")
                                           .field<&W::uuid>("uuid")
                                           .field<&W::name>("name")
                                           .field<&W::is_custom>("is_custom")
                                           .field<&W::pending_first_sync>("pending_first_sync")
                                           .field<&W::quota_low>("quota_low")
                                           .field<&W::aspect_ratio>("aspect_ratio")
                                           .field<&W::resolution>("resolution")
                                           .field<&W::designer_title>("designer_title")
                                           .field<&W::source_name>("source_name")
                                           .field<&W::tags>("tags");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<FeedItemExtensionIn>) {
  using W = FeedItemExtensionIn;
  static const json::RecordDesc desc = json::record<W>("FeedItemExtensionIn")
                                           .field<&W::thumb_url, json::null_as_empty>("thumb_url")
                                           .field<&W::image_title>("image_title")
                                           .field<&W::image_content>("image_content")
                                           .field<&W::aspect_ratio>("aspect_ratio")
                                           .field<&W::designer>("designer")
                                           .field<&W::hotspots>("hotspots")
                                           .field<&W::has_news_content>("has_news_content")
                                           .after_read<&reduce_item_extension_address>();
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<FeedItemWireIn>) {
  using W = FeedItemWireIn;
  static const json::RecordDesc desc = json::record<W>("FeedItemWireIn")
                                           .field<&W::id>("id")
                                           .field<&W::title>("title")
                                           .field<&W::content_text>("content_text")
                                           .field<&W::external_url>("external_url")
                                           .field<&W::date_published>("date_published")
                                           .field<&W::image, json::null_as_empty>("image")
                                           .field<&W::extension>("_kivora")
                                           .after_read<&reduce_item_address>();
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<ChannelFeedWireIn>) {
  using W = ChannelFeedWireIn;
  static const json::RecordDesc desc = json::record<W>("ChannelFeedWireIn")
                                           .field<&W::title>("title")
                                           .field<&W::description>("description")
                                           .field<&W::favicon, json::empty_as_absent>("favicon")
                                           .field<&W::language>("language")
                                           .field<&W::extension>("_kivora")
                                           .field<&W::items>("items")
                                           .after_read<&reduce_channel_address>();
  return desc;
}

}  // namespace kivora
