#include "src/feeds/sync/read_bundle.h"

#include <vector>

#include "base/ascii.h"
#include "src/core/deployment/deployment.h"
#include "src/core/digest/sha256.h"
#include "src/core/feed/service_address.h"
#include "lib/json/json.h"
#include "src/feeds/rss/title_from_url.h"
#include "src/feeds/rss/web_address.h"

namespace kivora::sync {
namespace {

// A list of the "_kivora" object; empty when it is missing or does not read.
template <class T>
std::vector<T> read_list(json::JsonValue& extension, std::string_view key) {
  json::JsonValue* value = extension.find(key);
  if (value == nullptr) return {};
  auto list = json::json_read_value<std::vector<T>>(std::move(*value));
  return list ? std::move(list).take() : std::vector<T>();
}

bool is_blank(std::string_view text) { return base::trim_ascii_whitespace(text).empty(); }

json::JsonValue* list_in(json::JsonValue& object, std::string_view key) {
  json::JsonValue* list = object.is_object() ? object.find(key) : nullptr;
  return list != nullptr && list->is_array() ? list : nullptr;
}

// A non-blank address text of the object resolved against the bundle's address where it
// stands; empty when it leads nowhere.
void resolve_in_place(json::JsonValue& object, std::string_view key, std::string_view bundle_address) {
  json::JsonValue* address = object.is_object() ? object.find(key) : nullptr;
  if (address == nullptr || !address->is_string() || is_blank(address->as_string())) return;
  auto resolved = rss::resolve_web_address(bundle_address, address->as_string());
  address->as_string() = resolved ? std::move(*resolved) : std::string();
}

// The channels' image addresses are resolved in the document, before the records are read: the
// readers keep the service's own images as paths, and a path is no longer resolvable against a
// bundle that lives elsewhere. Channels given in the array form keep theirs as written.
void resolve_channel_images(json::JsonValue& channel, std::string_view bundle_address) {
  resolve_in_place(channel, "favicon", bundle_address);
  if (json::JsonValue* items = list_in(channel, "items")) {
    for (json::JsonValue& item : items->as_array()) resolve_in_place(item, "thumb_url", bundle_address);
  }
}

void resolve_images(json::JsonValue& extension, std::string_view bundle_address) {
  auto resolve_channels = [&](json::JsonValue& holder) {
    if (json::JsonValue* channels = list_in(holder, "channels")) {
      for (json::JsonValue& channel : channels->as_array()) resolve_channel_images(channel, bundle_address);
    }
  };
  if (json::JsonValue* sources = list_in(extension, "sources")) {
    for (json::JsonValue& source : sources->as_array()) {
      if (json::JsonValue* designers = list_in(source, "designers")) {
        for (json::JsonValue& designer : designers->as_array()) resolve_channels(designer);
      }
    }
  }
  resolve_channels(extension);
}

bool is_member_feed(std::string_view feed_url) {
  std::string prefix = "https://" + std::string(deployment::member_host) + "/m/";
  return feed_url.starts_with(prefix);
}

// Makes the channel usable from the bundle's address; false when it has no feed to fetch.
bool prepare_channel(ThumbChannel& channel, std::string_view bundle_address) {
  if (is_blank(channel.feed_url)) return false;
  auto feed_url = rss::resolve_web_address(bundle_address, channel.feed_url);
  if (!feed_url) return false;
  channel.feed_url = std::move(*feed_url);
  if (is_blank(channel.uuid)) {
    std::string_view name = base::trim_ascii_whitespace(channel.name);
    channel.uuid = name.empty() ? digest::short_sha256_hex(channel.feed_url) : std::string(name);
  }
  if (is_blank(channel.name)) channel.name = channel.uuid;
  if (!is_member_feed(channel.feed_url)) {
    channel.min_tier.reset();
    channel.min_tier_name.reset();
  }
  return true;
}

// A bundle that lists channels without sources: one source and one designer named after it.
ThumbSource source_of_channels(std::string title, std::vector<ThumbChannel> channels) {
  ThumbSource source;
  source.name = title;
  source.title = title;
  source.designers.push_back(ThumbDesigner{.name = title, .title = title, .channels = std::move(channels)});
  return source;
}

}  // namespace

std::string resolve_image_address(std::string_view bundle_address, std::string_view address) {
  auto resolved = rss::resolve_web_address(bundle_address, address);
  return resolved ? relative_asset_url(*resolved) : std::string();
}

std::string bundle_title(const json::JsonValue& document, std::string_view bundle_address) {
  const json::JsonValue* title = document.find("title");
  if (title != nullptr && title->is_string() && !is_blank(title->as_string())) return title->as_string();
  return rss::title_from_url(bundle_address);
}

ThumbFeedWireIn read_bundle(json::JsonValue&& document, std::string_view bundle_address) {
  ThumbFeedWireIn bundle;
  const json::JsonValue* language = document.find("language");
  if (language != nullptr && language->is_string()) bundle.language = language->as_string();
  json::JsonValue* extension = document.find("_kivora");
  if (extension == nullptr || !extension->is_object()) return bundle;
  resolve_images(*extension, bundle_address);
  bundle.groups() = read_list<ThumbGroup>(*extension, "groups");
  bundle.sources() = read_list<ThumbSource>(*extension, "sources");
  if (bundle.sources().empty()) {
    std::vector<ThumbChannel> channels = read_list<ThumbChannel>(*extension, "channels");
    if (!channels.empty()) {
      bundle.sources().push_back(source_of_channels(bundle_title(document, bundle_address), std::move(channels)));
    }
  }
  for (ThumbSource& source : bundle.sources()) {
    for (ThumbDesigner& designer : source.designers) {
      std::vector<ThumbChannel> usable;
      for (ThumbChannel& channel : designer.channels) {
        if (prepare_channel(channel, bundle_address)) usable.push_back(std::move(channel));
      }
      designer.channels = std::move(usable);
    }
  }
  return bundle;
}

}  // namespace kivora::sync
