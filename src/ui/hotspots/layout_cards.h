#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "host/win/types.h"
#include "src/core/feed/channel_wire.h"

// Where the hotspot cards of the current wallpaper point to on each monitor.
namespace kivora::hotspots {

// One hotspot's point on one monitor, in the screen's device pixels.
struct CardAnchor {
  size_t hotspot = 0;  // index into the hotspot list
  size_t monitor = 0;  // index into the monitor list
  host::win::Point point{};

  friend bool operator==(const CardAnchor&, const CardAnchor&) = default;
};

// The wallpaper covers every monitor: the image is scaled by the larger of the two axis ratios
// and centred, so a hotspot, given in thousandths of the image's width and height, lands where
// the drawn image puts it. A point that the cover crops away (or that lies outside the image
// to begin with) is pulled to the nearest pixel of its monitor: the card stays reachable.
// Anchors come monitor by monitor, hotspots in their order.
std::vector<CardAnchor> layout_cards(std::span<const FeedHotspot> hotspots, std::pair<uint32_t, uint32_t> image_size,
                                     std::span<const host::win::Rect> monitors);

}  // namespace kivora::hotspots
