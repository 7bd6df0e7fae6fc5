#include "src/feeds/sync/feed_format.h"

#include <fmt/format.h>

#include "lib/json/json.h"
#include "src/feeds/rss/web_address.h"
#include "src/feeds/rss/xml_feed.h"
#include "src/feeds/sync/json_channel.h"
#include "src/feeds/sync/read_bundle.h"

namespace kivora::sync {
namespace {

bool has_entries(const json::JsonValue& extension, std::string_view key) {
  const json::JsonValue* list = extension.find(key);
  return list != nullptr && list->is_array() && !list->as_array().empty();
}

bool is_bundle(const json::JsonValue& document) {
  const json::JsonValue* extension = document.find("_kivora");
  return extension != nullptr && extension->is_object() &&
         (has_entries(*extension, "sources") || has_entries(*extension, "channels"));
}

const std::string* text_of(const json::JsonValue& document, std::string_view key) {
  const json::JsonValue* value = document.find(key);
  return value != nullptr && value->is_string() ? &value->as_string() : nullptr;
}

FeedBundle read_feed_bundle(json::JsonValue&& document, std::string_view feed_address) {
  FeedBundle bundle;
  bundle.title = bundle_title(document, feed_address);
  if (const std::string* description = text_of(document, "description"); description && !description->empty()) {
    bundle.description = *description;
  }
  const std::string* favicon = text_of(document, "favicon");
  if (favicon == nullptr || favicon->empty()) favicon = text_of(document, "icon");
  if (favicon != nullptr) {
    std::string resolved = resolve_image_address(feed_address, *favicon);
    if (!resolved.empty()) bundle.favicon = std::move(resolved);
  }
  bundle.feed = read_bundle(std::move(document), feed_address);
  return bundle;
}

}  // namespace

std::optional<std::string> FeedChannel::title() const {
  if (!channel.title || channel.title->empty()) return std::nullopt;
  return channel.title;
}

std::string self_channel_key(std::string_view import_id) { return fmt::format("ext:{}:self", import_id); }

base::Result<DetectedFeed> detect_feed_format(std::string_view body, std::string_view feed_address,
                                              std::string_view import_id, bool strict) {
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  body = body.substr(std::min(body.find_first_not_of(" \t\r\n"), body.size()));
  if (body.empty()) return base::Error("empty feed response");

  FeedChannel single;
  if (body.front() == '<') {
    rss::XmlFeed feed = TRY(rss::read_xml_feed(body, feed_address, strict));
    single = FeedChannel{
        .channel = std::move(feed.channel), .kind = ChannelKind::rss, .items_with_image = feed.items_with_image};
  } else {
    auto parsed = json::json_parse_value(body);
    if (!parsed) return base::Error(fmt::format("invalid JSON or XML feed: {}", parsed.error().to_string()));
    json::JsonValue document = std::move(parsed).take();
    if (!document.is_object()) return base::Error("JSON feed root must be an object");
    if (is_bundle(document)) return DetectedFeed(read_feed_bundle(std::move(document), feed_address));
    size_t with_image = 0;
    ChannelFeed channel = TRY(read_json_channel(std::move(document), strict, kItemsPerFeed, &with_image));
    single = FeedChannel{.channel = std::move(channel), .kind = ChannelKind::json_channel, .items_with_image = with_image};
  }
  if (!import_id.empty()) single.channel.uuid = self_channel_key(import_id);
  return DetectedFeed(std::move(single));
}

}  // namespace kivora::sync
