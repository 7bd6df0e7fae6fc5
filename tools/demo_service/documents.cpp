#include "tools/demo_service/documents.h"

#include <ctime>

#include <fmt/format.h>

#include "base/xml_escape.h"
#include "lib/json/writer.h"

namespace kivora::demo {

namespace {

constexpr std::string_view kJsonFeedVersion = "https://jsonfeed.org/version/1.1";
constexpr int64_t kHoursBetweenItems = 3;

void member(json::Writer& w, std::string_view key, std::string_view value) {
  w.key(key);
  w.string(value);
}

json::UtcTime hours_before(json::UtcTime now, int64_t hours) { return {now.unix_secs - hours * 3600, 0}; }

std::string rfc822(json::UtcTime time) {
  const std::time_t seconds = static_cast<std::time_t>(time.unix_secs);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

void write_tags(json::Writer& w, const DemoChannel& channel) {
  w.key("tags");
  w.begin_array();
  w.begin_object();
  member(w, "name", channel.source->group);
  member(w, "title", channel.source->group);
  member(w, "color", channel.source->group == "news" ? "#d9480f" : "#1971c2");
  w.end_object();
  w.end_array();
}

void write_channel_entry(json::Writer& w, std::string_view origin, const DemoChannel& channel,
                         std::string_view language) {
  w.begin_object();
  member(w, "uuid", channel.uuid);
  member(w, "name", channel.uuid);
  member(w, "title", channel.designer->title.in(language) + " · " + channel.source->title.in(language));
  member(w, "description", "Wallpapers by " + channel.designer->title.en + " for " + channel.source->title.en);
  member(w, "favicon", favicon_url(origin, channel.source->name));
  member(w, "feed_url", std::string(origin) + channel_path(channel));
  w.key("aspect_ratios");
  w.begin_array();
  w.string("16:9");
  w.end_array();
  if (channel.source->min_tier) {
    member(w, "min_tier", *channel.source->min_tier);
    member(w, "min_tier_name", find_tier(*channel.source->min_tier)->name);
  }
  write_tags(w, channel);
  w.key("items");
  w.begin_array();
  for (int n = 1; n <= kItemsPerChannel; ++n) {
    w.begin_object();
    member(w, "thumb_url", thumb_url(origin, picture_name(channel, n)));
    member(w, "title", fmt::format("{} #{}", channel.designer->title.in(language), n));
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

void write_hotspots(json::Writer& w, int n) {
  w.key("hotspots");
  w.begin_array();
  for (int spot = 0; spot < 2; ++spot) {
    w.begin_object();
    w.key("x");
    w.i64(250 + spot * 400);
    w.key("y");
    w.i64(300 + n * 40);
    member(w, "title", fmt::format("Story {} of picture {}", spot + 1, n));
    member(w, "description", "A short summary of the story behind this point of the picture.");
    w.end_object();
  }
  w.end_array();
}

// One item of a channel document; `name` names its pictures.
void write_item(json::Writer& w, std::string_view origin, std::string_view id, std::string_view name,
                std::string_view title, std::string_view designer, json::UtcTime published, int n) {
  w.begin_object();
  member(w, "id", id);
  member(w, "url", fmt::format("{}/articles/{}", origin, id));
  member(w, "title", title);
  member(w, "content_text", fmt::format("{}: the news that goes with picture {}.", title, n));
  member(w, "external_url", fmt::format("{}/articles/{}", origin, id));
  member(w, "date_published", json::format_rfc3339(published));
  member(w, "image", image_url(origin, name));
  w.key("_kivora");
  w.begin_object();
  member(w, "thumb_url", thumb_url(origin, name));
  member(w, "image_title", fmt::format("{} #{}", designer, n));
  member(w, "image_content", "A generated picture of the demo service.");
  member(w, "aspect_ratio", "16:9");
  member(w, "designer", designer);
  write_hotspots(w, n);
  w.key("has_news_content");
  w.boolean(true);
  w.end_object();
  w.end_object();
}

void write_feed_head(json::Writer& w, std::string_view origin, std::string_view path, std::string_view title) {
  member(w, "version", kJsonFeedVersion);
  member(w, "title", title);
  member(w, "home_page_url", origin);
  member(w, "feed_url", std::string(origin) + std::string(path));
}

}  // namespace

std::string image_url(std::string_view origin, std::string_view name) {
  return fmt::format("{}/images/{}.png", origin, name);
}

std::string thumb_url(std::string_view origin, std::string_view name) {
  return fmt::format("{}/images/thumbs/{}.png", origin, name);
}

std::string favicon_url(std::string_view origin, std::string_view source_name) {
  return fmt::format("{}/favicon/{}.png", origin, source_name);
}

std::string channel_path(const DemoChannel& channel) {
  return fmt::format("{}/channels/{}.json", channel.members_only() ? "/m" : "/feeds", channel.uuid);
}

std::string bundle_json(std::string_view origin, std::string_view language, json::UtcTime) {
  json::Writer w;
  w.begin_object();
  member(w, "version", kJsonFeedVersion);
  member(w, "title", "kivora demo");
  member(w, "language", language);
  w.key("_kivora");
  w.begin_object();
  w.key("groups");
  w.begin_array();
  for (const DemoGroup& group : demo_groups()) {
    w.begin_object();
    member(w, "name", group.name);
    member(w, "title", group.title.in(language));
    w.end_object();
  }
  w.end_array();
  w.key("sources");
  w.begin_array();
  for (const DemoSource& source : demo_sources()) {
    w.begin_object();
    member(w, "name", source.name);
    member(w, "title", source.title.in(language));
    member(w, "description", "Demo news source " + source.title.en);
    member(w, "link", fmt::format("{}/sources/{}", origin, source.name));
    member(w, "favicon", favicon_url(origin, source.name));
    w.key("avg_daily_news");
    w.f64(source.avg_daily_news);
    member(w, "group", source.group);
    w.key("designers");
    w.begin_array();
    for (const DemoDesigner& designer : demo_designers()) {
      w.begin_object();
      member(w, "name", designer.name);
      member(w, "title", designer.title.in(language));
      w.key("channels");
      w.begin_array();
      write_channel_entry(w, origin, *find_channel(designer.name + "-" + source.name), language);
      w.end_array();
      w.end_object();
    }
    w.end_array();
    w.end_object();
  }
  w.end_array();
  w.end_object();
  w.key("items");
  w.begin_array();
  w.end_array();
  w.end_object();
  return std::move(w).take();
}

std::string channel_json(std::string_view origin, const DemoChannel& channel, json::UtcTime now) {
  json::Writer w;
  w.begin_object();
  write_feed_head(w, origin, channel_path(channel), channel.designer->title.en + " · " + channel.source->title.en);
  member(w, "description", "Wallpapers by " + channel.designer->title.en);
  member(w, "favicon", favicon_url(origin, channel.source->name));
  member(w, "language", "en");
  w.key("_kivora");
  w.begin_object();
  member(w, "uuid", channel.uuid);
  member(w, "name", channel.uuid);
  member(w, "aspect_ratio", "16:9");
  member(w, "resolution", "2K");
  member(w, "designer_title", channel.designer->title.en);
  member(w, "source_name", channel.source->name);
  write_tags(w, channel);
  w.end_object();
  w.key("items");
  w.begin_array();
  for (int n = 1; n <= kItemsPerChannel; ++n) {
    const std::string name = picture_name(channel, n);
    write_item(w, origin, name, name, fmt::format("{} headline {}", channel.source->title.en, n),
               channel.designer->title.en, hours_before(now, (n - 1) * kHoursBetweenItems), n);
  }
  w.end_array();
  w.end_object();
  return std::move(w).take();
}

std::string custom_channel_json(std::string_view origin, const CustomSubscription& subscription,
                                json::UtcTime now) {
  json::Writer w;
  w.begin_object();
  write_feed_head(w, origin, fmt::format("/m/custom/{}.json", subscription.combo_uuid),
                  subscription.designer_title + " · " + subscription.source_title);
  if (subscription.favicon) member(w, "favicon", *subscription.favicon);
  member(w, "language", "en");
  w.key("_kivora");
  w.begin_object();
  member(w, "uuid", subscription.combo_uuid);
  member(w, "name", subscription.combo_uuid);
  w.key("is_custom");
  w.boolean(true);
  member(w, "aspect_ratio", subscription.aspect_ratio);
  member(w, "resolution", subscription.resolution);
  member(w, "designer_title", subscription.designer_title);
  member(w, "source_name", subscription.source_name);
  w.end_object();
  w.key("items");
  w.begin_array();
  for (int n = 1; n <= 2; ++n) {
    const std::string name = fmt::format("{}-{}", subscription.combo_uuid, n);
    write_item(w, origin, name, name, fmt::format("{} custom headline {}", subscription.source_title, n),
               subscription.designer_title, hours_before(now, n), n);
  }
  w.end_array();
  w.end_object();
  return std::move(w).take();
}

std::string photo_json_feed(std::string_view origin, json::UtcTime now) {
  json::Writer w;
  w.begin_object();
  write_feed_head(w, origin, "/feeds/external/photos.json", "Demo Photo Journal");
  member(w, "description", "A plain JSON Feed with a picture in every item.");
  w.key("items");
  w.begin_array();
  for (int n = 1; n <= 3; ++n) {
    const std::string id = fmt::format("photo-journal-{}", n);
    w.begin_object();
    member(w, "id", id);
    member(w, "url", fmt::format("{}/articles/{}", origin, id));
    member(w, "title", fmt::format("Photo journal, entry {}", n));
    member(w, "content_text", "An entry of the demo photo journal.");
    member(w, "date_published", json::format_rfc3339(hours_before(now, n * 5)));
    member(w, "image", image_url(origin, id));
    w.end_object();
  }
  w.end_array();
  w.end_object();
  return std::move(w).take();
}

std::string photo_rss(std::string_view origin, json::UtcTime now) {
  std::string out = fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\">\n<channel>\n"
      "<title>Demo Wire</title>\n<link>{0}/</link>\n"
      "<description>An RSS 2.0 channel whose items carry their pictures as enclosures.</description>\n",
      base::escape_xml(origin));
  for (int n = 1; n <= 3; ++n) {
    const std::string id = fmt::format("wire-{}", n);
    const std::string image = base::escape_xml(image_url(origin, id));
    out += fmt::format(
        "<item>\n<title>Wire story {0}</title>\n<link>{1}/articles/{2}</link>\n<guid>{1}/articles/{2}</guid>\n"
        "<description>The {0}. story on the demo wire.</description>\n<pubDate>{3}</pubDate>\n"
        "<enclosure url=\"{4}\" type=\"image/png\" length=\"0\"/>\n"
        "<media:content url=\"{4}\" medium=\"image\" type=\"image/png\"/>\n</item>\n",
        n, base::escape_xml(origin), id, rfc822(hours_before(now, n * 2)), image);
  }
  out += "</channel>\n</rss>\n";
  return out;
}

std::string article_html(std::string_view id) {
  return fmt::format(
      "<!doctype html><html><head><meta charset=\"utf-8\"><title>{0}</title></head>"
      "<body><h1>{0}</h1><p>This is the article behind a demo wallpaper.</p></body></html>",
      base::escape_xml(id));
}

}  // namespace kivora::demo
