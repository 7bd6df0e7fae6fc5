#pragma once

// Which images a refresh downloads into the cache.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/feed/channel_feed.h"
#include "src/core/store/state.h"
#include "src/feeds/fetch/image_jobs.h"

namespace kivora::sync {

// The address an image is fetched from: `url` itself when it begins with "http://" or
// "https://", otherwise `base` (the site address), "/" and `url` without its leading "/".
std::string absolute_image_url(std::string_view url, std::string_view base);

// The downloads one stored channel needs, in this order: its icon, then for each item in feed
// order (all items of a custom or imported channel, else those whose aspect ratio is empty or
// "16:9") its image (tagged Wallpaper) and its thumbnail, ordered newest first behind every icon,
// marked with the item's digest (net::item_digest). Addresses in the cache are left out. The
// caller holds the state's lock.
void plan_channel_images(std::string_view key, const ChannelFeed& feed, const State& state,
                         const std::filesystem::path& cache_dir, std::vector<net::ImageJob>& out);

// The icons of the service's bundle and of the imported bundles (their sources and channels,
// and an imported bundle's own), ordered with the channel icons, and the bundle channels'
// previews, after every item image.
void plan_bundle_images(const State& state, const std::filesystem::path& cache_dir, std::vector<net::ImageJob>& out);

}  // namespace kivora::sync
