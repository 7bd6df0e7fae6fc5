#include "src/feeds/sync/json_channel.h"

#include <utility>

#include "src/core/feed/newest_items.h"
#include "lib/json/json.h"
#include "src/feeds/rss/xml_feed.h"
#include "src/feeds/text_truncation/truncate_chars.h"

namespace kivora::sync {

base::Result<ChannelFeed> read_json_channel(json::JsonValue&& document, bool strict, size_t max_items,
                                            size_t* items_with_image) {
  // The items are read one at a time into the keeper, so that a feed of any length holds no
  // more records than the bound; the rest of the channel is read as it is, with its items
  // standing in as an empty list.
  json::JsonArray entries;
  if (json::JsonValue* listed = document.find("items"); listed != nullptr && listed->is_array()) {
    entries = std::move(listed->as_array());
    listed->as_array().clear();
  }
  ChannelFeed channel = TRY(json::json_read_value<ChannelFeed>(std::move(document)));
  NewestItems kept(max_items);
  for (json::JsonValue& entry : entries) {
    FeedItem item = TRY(json::json_read_value<FeedItem>(std::move(entry)));
    entry = json::JsonValue();
    if (item.image.empty()) continue;
    item.title = app::truncate_chars(item.title, kJsonTitleChars);
    item.content_text = app::truncate_chars(item.content_text, kJsonTextChars);
    kept.offer(std::move(item));
  }
  if (strict && !entries.empty() && kept.offered() == 0) return rss::no_images_error();
  if (items_with_image != nullptr) *items_with_image = kept.offered();
  channel.items = kept.take();
  return channel;
}

}  // namespace kivora::sync
