/*
 * Computes where a card's window, box and dot lie, in whole device pixels. place_card works in
 * screen coordinates first, choosing a side and clamping the box, then cuts the union of box and
 * dot to the monitor and shifts the results to the window's origin. drawn_rows takes that geometry
 * and lists one-pixel-high strips covering the box and the dot, for a window that has to be cut to
 * shape.
 */
#include "src/ui/hotspots/card_geometry.h"

#include <algorithm>
#include <cmath>

namespace kivora::hotspots {

namespace {

int32_t to_device_pixels(int32_t logical, float scale) { return int32_t(std::lround(logical * scale)); }

host::win::Rect rect_intersection(const host::win::Rect& a, const host::win::Rect& b) {
  int32_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  int32_t right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
  // Rectangles that do not meet give a size of zero, not a negative one.
  return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

host::win::Rect rect_bounding(const host::win::Rect& a, const host::win::Rect& b) {
  int32_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  int32_t right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

}  // namespace

CardGeometry place_card(host::win::Point point, const host::win::Rect& monitor, int32_t box_width, int32_t box_height,
                        float scale) {
  const int32_t gap = to_device_pixels(kCardGap, scale);
  const int32_t pulse = to_device_pixels(kPulseRadius, scale);
  const int32_t monitor_right = monitor.x + monitor.width;
  const int32_t monitor_bottom = monitor.y + monitor.height;

  int32_t left = point.x + gap;
  // The left side is taken only if the box fits there whole: for a point at 1800 on a 1920 wide
  // monitor, 1822 + 260 overruns, and 1800 - 22 - 260 = 1518 fits. If neither side fits, the clamp
  // below decides.
  if (left + box_width > monitor_right && point.x - gap - box_width >= monitor.x) left = point.x - gap - box_width;
  // The monitor's near edge is applied last, so it wins when the box is wider than the monitor.
  left = std::max(std::min(left, monitor_right - box_width), monitor.x);
  int32_t top = point.y - to_device_pixels(kCardLift, scale);
  top = std::max(std::min(top, monitor_bottom - box_height), monitor.y);

  const host::win::Rect box{left, top, box_width, box_height};
  // The extra pixel is the point's own, leaving `pulse` pixels on either side of it.
  const host::win::Rect dot{point.x - pulse, point.y - pulse, 2 * pulse + 1, 2 * pulse + 1};
  const host::win::Rect window = rect_intersection(rect_bounding(box, dot), monitor);
  const host::win::Rect shown_box = rect_intersection(box, window);
  return {window,
          {shown_box.x - window.x, shown_box.y - window.y, shown_box.width, shown_box.height},
          {point.x - window.x, point.y - window.y}};
}

std::vector<host::win::Rect> drawn_rows(const CardGeometry& geometry, float scale) {
  std::vector<host::win::Rect> rows;
  const host::win::Rect& box = geometry.box;
  const float radius = std::min({kCardRadius * scale, box.width / 2.0f, box.height / 2.0f});
  for (int32_t y = 0; y < box.height; ++y) {
    // How far the corner's arc stands in from the side on this row.
    const float from_edge = std::min(float(y), float(box.height - 1 - y)) + 0.5f;
    const float up = std::max(radius - from_edge, 0.0f);
    // Rounded down so the strip covers partly drawn pixels: with radius 10 the top row has up =
    // 9.5, the arc stands in 6.88 and the inset is 6.
    const auto inset = int32_t(std::floor(radius - std::sqrt(std::max(radius * radius - up * up, 0.0f))));
    rows.push_back({box.x + inset, box.y + y, box.width - 2 * inset, 1});
  }
  const float dot = kDotRadius * scale;
  const auto reach = int32_t(std::ceil(dot));
  for (int32_t dy = -reach; dy <= reach; ++dy) {
    // Measured at the row's edge nearest the centre, where the dot is widest. At radius 7.5, dy =
    // 0 gives a half width of 8, and dy = 8 gives zero and is skipped, leaving 15 rows.
    const float across = dot * dot - (std::abs(dy) - 0.5f) * (std::abs(dy) - 0.5f);
    if (across <= 0) continue;
    const auto half = int32_t(std::ceil(std::sqrt(across)));
    rows.push_back({geometry.point.x - half, geometry.point.y + dy, 2 * half + 1, 1});
  }
  return rows;
}

}  // namespace kivora::hotspots
