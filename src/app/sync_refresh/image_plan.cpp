#include "src/app/sync_refresh/image_plan.h"

#include <limits>

#include "src/feeds/fetch/failed_images.h"

namespace kivora::sync {

namespace {

constexpr int64_t kIconOrder = std::numeric_limits<int64_t>::min();
constexpr int64_t kPreviewOrder = std::numeric_limits<int64_t>::max();

bool takes_item(std::string_view key, const ChannelFeed& feed, const FeedItem& item) {
  return feed.is_custom || key.starts_with("ext:") || item.aspect_ratio.empty() || item.aspect_ratio == "16:9";
}

void plan(const std::string& url, net::FetchPriority priority, net::ImageTag tag, const State& state,
          const std::filesystem::path& cache_dir, std::vector<net::ImageJob>& out) {
  if (url.empty() || net::image_in_cache(state, url, cache_dir)) return;
  out.push_back(net::ImageJob{url, priority, tag, 0});
}

void plan(const std::optional<std::string>& url, net::FetchPriority priority, const State& state,
          const std::filesystem::path& cache_dir, std::vector<net::ImageJob>& out) {
  if (url) plan(*url, priority, net::ImageTag::IconOrThumbnail, state, cache_dir, out);
}

void plan_bundle(const ThumbFeedWireIn& bundle, const State& state, const std::filesystem::path& cache_dir,
                 std::vector<net::ImageJob>& out) {
  for (const ThumbSource& source : bundle.sources()) {
    plan(source.favicon, {1, kIconOrder, 0}, state, cache_dir, out);
    for (const ThumbDesigner& designer : source.designers) {
      for (const ThumbChannel& channel : designer.channels) {
        plan(channel.favicon, {1, kIconOrder, 0}, state, cache_dir, out);
        for (const ThumbItem& item : channel.items) {
          plan(item.thumb_url, {1, kPreviewOrder, 0}, net::ImageTag::IconOrThumbnail, state, cache_dir, out);
        }
      }
    }
  }
}

}  // namespace

std::string absolute_image_url(std::string_view url, std::string_view base) {
  if (url.starts_with("http://") || url.starts_with("https://")) return std::string(url);
  while (url.starts_with('/')) url.remove_prefix(1);
  std::string absolute(base);
  absolute += '/';
  absolute += url;
  return absolute;
}

void plan_channel_images(std::string_view key, const ChannelFeed& feed, const State& state,
                         const std::filesystem::path& cache_dir, std::vector<net::ImageJob>& out) {
  if (auto icon = net::channel_icon_job(feed, state, cache_dir)) out.push_back(std::move(*icon));
  for (const FeedItem& item : feed.items) {
    if (!takes_item(key, feed, item)) continue;
    const int64_t order = item.date_published ? -item.date_published->unix_secs : 0;
    const size_t planned = out.size();
    plan(item.image, {1, order, 0}, net::ImageTag::Wallpaper, state, cache_dir, out);
    plan(item.thumb_url, {1, order, 1}, net::ImageTag::IconOrThumbnail, state, cache_dir, out);
    if (out.size() == planned) continue;
    const uint64_t source = net::item_digest(item);
    for (size_t i = planned; i < out.size(); ++i) out[i].source = source;
  }
}

void plan_bundle_images(const State& state, const std::filesystem::path& cache_dir, std::vector<net::ImageJob>& out) {
  if (state.thumb) plan_bundle(*state.thumb, state, cache_dir, out);
  for (const auto& [id, external] : state.external_thumbs) {
    plan(external.favicon, {1, kIconOrder, 0}, state, cache_dir, out);
    plan_bundle(external.feed, state, cache_dir, out);
  }
}

}  // namespace kivora::sync
