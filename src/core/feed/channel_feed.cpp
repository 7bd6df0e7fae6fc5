#include "src/core/feed/channel_feed.h"

#include <initializer_list>

#include "src/core/feed/json_feed.h"
#include "lib/json/codec.h"

namespace kivora {
namespace {

std::string_view first_non_empty(std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) {
    if (!text.empty()) return text;
  }
  return feed_detail::kFallbackTitle;
}

std::string_view text_or_empty(const std::optional<std::string>& text) { return text ? *text : std::string_view(); }

void write_text(json::Writer& writer, std::string_view key, std::string_view value) {
  writer.key(key);
  writer.string(value);
}

void write_unless_empty(json::Writer& writer, std::string_view key, std::string_view value) {
  if (!value.empty()) write_text(writer, key, value);
}

void write_if_present(json::Writer& writer, std::string_view key, const std::optional<std::string>& value) {
  if (value) write_text(writer, key, *value);
}

void write_flag(json::Writer& writer, std::string_view key, bool value) {
  writer.key(key);
  writer.boolean(value);
}

template <json::Source S, class Record, class Wire>
base::Result<void> read_through_wire(S& source, Record& out, Record (*convert)(Wire&&)) {
  Wire wire;
  TRY(json::read(source, wire));
  out = convert(std::move(wire));
  return {};
}

}  // namespace

FeedItem feed_item_from_wire(FeedItemWireIn&& item) {
  FeedItemExtensionIn& extension = item.extension;
  FeedItem out{
      .id = std::move(item.id),
      .title = std::move(item.title),
      .content_text = std::move(item.content_text),
      .external_url = std::move(item.external_url),
      .date_published = item.date_published,
      .image = std::move(item.image),
      .thumb_url = std::move(extension.thumb_url),
      .image_title = std::move(extension.image_title),
      .image_content = std::move(extension.image_content),
      .aspect_ratio = std::move(extension.aspect_ratio),
      .designer = std::move(extension.designer),
      .hotspots = std::move(extension.hotspots),
  };
  if (extension.has_news_content == false) out.content_text.clear();
  return out;
}

ChannelFeed channel_feed_from_wire(ChannelFeedWireIn&& channel) {
  ChannelFeed out;
  static_cast<ChannelExtensionWire&>(out) = std::move(channel.extension);
  out.title = std::move(channel.title);
  out.description = std::move(channel.description);
  out.favicon = std::move(channel.favicon);
  out.language = std::move(channel.language);
  out.items.reserve(channel.items.size());
  for (FeedItemWireIn& item : channel.items) out.items.push_back(feed_item_from_wire(std::move(item)));
  return out;
}

}  // namespace kivora

namespace json {

base::Result<void> Codec<kivora::FeedItem>::read(TextSource& source, kivora::FeedItem& out) {
  return kivora::read_through_wire(source, out, &kivora::feed_item_from_wire);
}

base::Result<void> Codec<kivora::FeedItem>::read(ValueSource& source, kivora::FeedItem& out) {
  return kivora::read_through_wire(source, out, &kivora::feed_item_from_wire);
}

void Codec<kivora::FeedItem>::write(Writer& writer, const kivora::FeedItem& value) {
  writer.begin_object();
  kivora::write_text(writer, "id", value.id);
  kivora::write_text(writer, "title", value.title);
  kivora::write_text(writer, "content_text",
             kivora::first_non_empty({value.content_text, value.image_content, value.image_title, value.title, value.id}));
  kivora::write_unless_empty(writer, "external_url", value.external_url);
  if (value.date_published) {
    writer.key("date_published");
    json::write(writer, *value.date_published);
  }
  kivora::write_unless_empty(writer, "image", value.image);
  writer.key("_kivora");
  writer.begin_object();
  kivora::write_text(writer, "thumb_url", value.thumb_url);
  kivora::write_text(writer, "image_title", value.image_title);
  kivora::write_text(writer, "image_content", value.image_content);
  kivora::write_text(writer, "aspect_ratio", value.aspect_ratio);
  kivora::write_text(writer, "designer", value.designer);
  writer.key("hotspots");
  json::write(writer, value.hotspots);
  if (!value.has_news_content()) kivora::write_flag(writer, "has_news_content", false);
  writer.end_object();
  writer.end_object();
}

base::Result<void> Codec<kivora::ChannelFeed>::read(TextSource& source, kivora::ChannelFeed& out) {
  return kivora::read_through_wire(source, out, &kivora::channel_feed_from_wire);
}

base::Result<void> Codec<kivora::ChannelFeed>::read(ValueSource& source, kivora::ChannelFeed& out) {
  return kivora::read_through_wire(source, out, &kivora::channel_feed_from_wire);
}

void Codec<kivora::ChannelFeed>::write(Writer& writer, const kivora::ChannelFeed& value) {
  writer.begin_object();
  kivora::write_text(writer, "version", kivora::feed_detail::kJsonFeedVersion);
  kivora::write_text(writer, "title", kivora::first_non_empty({kivora::text_or_empty(value.title), value.name, value.uuid}));
  kivora::write_unless_empty(writer, "description", kivora::text_or_empty(value.description));
  kivora::write_unless_empty(writer, "favicon", kivora::text_or_empty(value.favicon));
  kivora::write_unless_empty(writer, "language", value.language);
  writer.key("_kivora");
  writer.begin_object();
  kivora::write_text(writer, "uuid", value.uuid);
  kivora::write_text(writer, "name", value.name);
  kivora::write_flag(writer, "is_custom", value.is_custom);
  kivora::write_flag(writer, "pending_first_sync", value.pending_first_sync);
  kivora::write_flag(writer, "quota_low", value.quota_low);
  kivora::write_unless_empty(writer, "aspect_ratio", value.aspect_ratio);
  kivora::write_unless_empty(writer, "resolution", value.resolution);
  kivora::write_if_present(writer, "designer_title", value.designer_title);
  kivora::write_if_present(writer, "source_name", value.source_name);
  writer.key("tags");
  json::write(writer, value.tags);
  writer.end_object();
  writer.key("items");
  json::write(writer, value.items);
  writer.end_object();
}

}  // namespace json
