#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "host/win/types.h"

// The displays of the window system (RandR monitors under X11).
namespace host::win {

// A monitor of the current configuration: the X atom of its name, which stays the same
// while the server runs. Zero is "no monitor".
struct MonitorHandle {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend auto operator<=>(MonitorHandle, MonitorHandle) = default;
};

struct Monitor {
  MonitorHandle handle{};
  std::string name{};     // the output's name ("DP-1"): the same across runs for the same output
  Rect bounds{};          // device pixels, in the screen's coordinates
  Rect work_area{};       // bounds without the panels and docks (_NET_WORKAREA)
  bool primary = false;
  uint32_t refresh_hz = 0;  // of the current mode; 0 when unknown
  uint32_t dpi = 96;        // Xft.dpi when the desktop sets it, else 96

  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// Every active monitor in the server's order; empty when headless or when there are none.
base::Result<std::vector<Monitor>> monitors();
std::optional<Monitor> monitor_info(MonitorHandle handle);
std::optional<Monitor> primary_monitor();

enum class MonitorFallback : uint8_t { none, primary, nearest };
std::optional<Monitor> monitor_from_point(Point p, MonitorFallback fallback);
// The monitor that holds most of the window.
std::optional<Monitor> monitor_from_window(WindowHandle window, MonitorFallback fallback);

// Dots per inch of the desktop: Xft.dpi from the server's resources, else 96.
uint32_t system_dpi();

// Pure rules over a monitor list, used by the queries above.
std::optional<Monitor> pick_monitor_at(const std::vector<Monitor>& list, Point p, MonitorFallback fallback);
std::optional<Monitor> pick_monitor_for(const std::vector<Monitor>& list, Rect r, MonitorFallback fallback);

}  // namespace host::win
