#include "host/win/monitors.h"

#include <algorithm>
#include <limits>

#include "host/win/backend.h"
#include "host/win/window.h"

namespace host::win {
namespace {

int64_t overlap(Rect a, Rect b) {
  int64_t w = std::min<int64_t>(int64_t{a.x} + a.width, int64_t{b.x} + b.width) - std::max(a.x, b.x);
  int64_t h = std::min<int64_t>(int64_t{a.y} + a.height, int64_t{b.y} + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance from the point to the nearest point of the rectangle.
int64_t distance_squared(Rect r, Point p) {
  int64_t dx = p.x < r.x ? int64_t{r.x} - p.x : p.x >= int64_t{r.x} + r.width ? p.x - (int64_t{r.x} + r.width - 1) : 0;
  int64_t dy = p.y < r.y ? int64_t{r.y} - p.y : p.y >= int64_t{r.y} + r.height ? p.y - (int64_t{r.y} + r.height - 1) : 0;
  return dx * dx + dy * dy;
}

std::optional<Monitor> fallback_of(const std::vector<Monitor>& list, Point p, MonitorFallback fallback) {
  if (list.empty() || fallback == MonitorFallback::none) return std::nullopt;
  if (fallback == MonitorFallback::primary) {
    for (const Monitor& m : list)
      if (m.primary) return m;
    return list.front();
  }
  const Monitor* best = nullptr;
  int64_t best_distance = std::numeric_limits<int64_t>::max();
  for (const Monitor& m : list) {
    int64_t d = distance_squared(m.bounds, p);
    if (d < best_distance) {
      best = &m;
      best_distance = d;
    }
  }
  return *best;
}

std::vector<Monitor> current_list() {
  auto list = monitors();
  return list.ok() ? std::move(list).take() : std::vector<Monitor>{};
}

}  // namespace

std::optional<Monitor> pick_monitor_at(const std::vector<Monitor>& list, Point p, MonitorFallback fallback) {
  for (const Monitor& m : list)
    if (m.bounds.contains(p)) return m;
  return fallback_of(list, p, fallback);
}

std::optional<Monitor> pick_monitor_for(const std::vector<Monitor>& list, Rect r, MonitorFallback fallback) {
  const Monitor* best = nullptr;
  int64_t best_area = 0;
  for (const Monitor& m : list) {
    int64_t area = overlap(m.bounds, r);
    if (area > best_area) {
      best = &m;
      best_area = area;
    }
  }
  if (best) return *best;
  return fallback_of(list, Point{r.x + r.width / 2, r.y + r.height / 2}, fallback);
}

base::Result<std::vector<Monitor>> monitors() { return detail::backend()->monitors(); }

std::optional<Monitor> monitor_info(MonitorHandle handle) {
  for (Monitor& m : current_list())
    if (m.handle == handle) return std::move(m);
  return std::nullopt;
}

std::optional<Monitor> primary_monitor() { return fallback_of(current_list(), Point{}, MonitorFallback::primary); }

std::optional<Monitor> monitor_from_point(Point p, MonitorFallback fallback) {
  return pick_monitor_at(current_list(), p, fallback);
}

std::optional<Monitor> monitor_from_window(WindowHandle window, MonitorFallback fallback) {
  auto bounds = window_rect(window);
  if (!bounds) return fallback == MonitorFallback::none ? std::nullopt : primary_monitor();
  return pick_monitor_for(current_list(), *bounds, fallback);
}

uint32_t system_dpi() { return detail::backend()->dpi(); }

}  // namespace host::win
