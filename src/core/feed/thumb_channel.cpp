#include "src/core/feed/thumb_channel.h"

#include "src/core/feed/asset_address.h"
#include "lib/json/record.h"

namespace kivora {
namespace {

void reduce_item_address(ThumbItem& item) { feed_detail::keep_service_asset_as_path(item.thumb_url); }

void reduce_channel_address(ThumbChannel& channel) { feed_detail::keep_service_asset_as_path(channel.favicon); }

}  // namespace

const json::RecordDesc& json_record(std::type_identity<ThumbTag>) {
  static const json::RecordDesc desc = json::record<ThumbTag>("ThumbTag")
                                           .field<&ThumbTag::name>("name")
                                           .field<&ThumbTag::title>("title")
                                           .field<&ThumbTag::description>("description")
                                           .field<&ThumbTag::color>("color");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<ThumbItem>) {
  static const json::RecordDesc desc = json::record<ThumbItem>("ThumbItem")
                                           .field<&ThumbItem::thumb_url, json::null_as_empty>("thumb_url")
                                           .field<&ThumbItem::title>("title")
                                           .after_read<&reduce_item_address>();
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<ThumbChannel>) {
  static const json::RecordDesc desc = json::record<ThumbChannel>("ThumbChannel")
                                           .field<&ThumbChannel::uuid>("uuid")
                                           .field<&ThumbChannel::name>("name")
                                           .field<&ThumbChannel::title>("title")
                                           .field<&ThumbChannel::description>("description")
                                           .field<&ThumbChannel::favicon, json::empty_as_absent>("favicon")
                                           .field<&ThumbChannel::feed_url>("feed_url")
                                           .field<&ThumbChannel::aspect_ratios>("aspect_ratios")
                                           .field<&ThumbChannel::min_tier>("min_tier")
                                           .field<&ThumbChannel::min_tier_name>("min_tier_name")
                                           .field<&ThumbChannel::tags>("tags")
                                           .field<&ThumbChannel::items>("items")
                                           .after_read<&reduce_channel_address>();
  return desc;
}

}  // namespace kivora
