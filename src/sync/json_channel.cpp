#include "src/sync/json_channel.h"

#include <vector>

#include "src/json/json.h"
#include "src/rss/xml_feed.h"
#include "src/text_truncation/truncate_chars.h"

namespace kivora::sync {

base::Result<ChannelFeed> read_json_channel(json::JsonValue&& document, bool strict) {
  ChannelFeed channel = TRY(json::json_read_value<ChannelFeed>(std::move(document)));
  bool had_items = !channel.items.empty();
  std::vector<FeedItem> kept;
  for (FeedItem& item : channel.items) {
    if (item.image.empty()) continue;
    item.title = app::truncate_chars(item.title, kJsonTitleChars);
    item.content_text = app::truncate_chars(item.content_text, kJsonTextChars);
    kept.push_back(std::move(item));
  }
  if (strict && had_items && kept.empty()) return rss::no_images_error();
  channel.items = std::move(kept);
  return channel;
}

}  // namespace kivora::sync
