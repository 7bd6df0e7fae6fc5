/*
 * Maps every hotspot onto every monitor by working out where the covering image lies, then
 * clamping the resulting point to that monitor's pixels.
 */
#include "src/ui/hotspots/layout_cards.h"

#include <algorithm>
#include <cmath>

namespace kivora::hotspots {

namespace {

// The last pixel is start + length - 1, so 1920 with length 1080 allows 1920 to 2999. Counting a
// length below one as one keeps the upper bound from dropping under the lower, which std::clamp
// requires.
int32_t clamp_into(double at, int32_t start, int32_t length) {
  double last = double(start) + double(std::max(length, 1) - 1);
  return int32_t(std::clamp(std::round(at), double(start), last));
}

}  // namespace

std::vector<CardAnchor> layout_cards(std::span<const FeedHotspot> hotspots, std::pair<uint32_t, uint32_t> image_size,
                                     std::span<const host::win::Rect> monitors) {
  double image_width = std::max<uint32_t>(image_size.first, 1);
  double image_height = std::max<uint32_t>(image_size.second, 1);
  std::vector<CardAnchor> anchors;
  anchors.reserve(hotspots.size() * monitors.size());
  for (size_t m = 0; m < monitors.size(); ++m) {
    const host::win::Rect& monitor = monitors[m];
    // For a 3840x1080 image on a 1920x1080 monitor the ratios are 0.5 and 1; taking 1 makes left
    // -960, so x 250 lands on pixel 0.
    double scale = std::max(monitor.width / image_width, monitor.height / image_height);
    double drawn_width = image_width * scale;
    double drawn_height = image_height * scale;
    double left = monitor.x + (monitor.width - drawn_width) / 2;
    double top = monitor.y + (monitor.height - drawn_height) / 2;
    for (size_t h = 0; h < hotspots.size(); ++h) {
      double x = left + drawn_width * hotspots[h].x / 1000.0;
      double y = top + drawn_height * hotspots[h].y / 1000.0;
      anchors.push_back({h, m, {clamp_into(x, monitor.x, monitor.width), clamp_into(y, monitor.y, monitor.height)}});
    }
  }
  return anchors;
}

}  // namespace kivora::hotspots
