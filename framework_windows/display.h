#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/geometry/geometry.h"
#include "framework/platform/platform_display.h"
#include "host/win/monitors.h"

namespace brix_windows {

using DisplayUuid = std::array<uint8_t, 16>;

// A monitor's rectangle in device pixels.
struct PhysicalBounds {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const PhysicalBounds&, const PhysicalBounds&) = default;
};

// One monitor as the framework sees it, built fresh from the window layer on every request
// and never changed afterwards.
class WindowsDisplay final : public brix::PlatformDisplay {
 public:
  // Built from what the window layer reports of the monitor.
  explicit WindowsDisplay(const host::win::Monitor& monitor);

  brix::DisplayId id() const override { return display_id_; }
  brix::Bounds<brix::Pixels> bounds() const override { return bounds_; }
  // Read live from the monitor's current mode; none when the monitor is gone or its rate is
  // the hardware default (below 2 Hz).
  std::optional<brix::Duration> refresh_interval() const override;

  DisplayUuid uuid() const { return uuid_; }
  // The work area as it was when the record was built.
  brix::Bounds<brix::Pixels> visible_bounds() const { return visible_bounds_; }
  // Whether the centre of the window bounds lies on this display.
  bool contains_center_of(brix::Bounds<brix::Pixels> window_bounds) const;

  host::win::MonitorHandle handle() const { return handle_; }
  float scale_factor() const { return scale_factor_; }
  PhysicalBounds physical_bounds() const { return physical_bounds_; }

  // "WindowsDisplay { handle: .., display_id: .., ... }"
  std::string debug_string() const;

 private:
  host::win::MonitorHandle handle_;
  brix::DisplayId display_id_;
  float scale_factor_;
  brix::Bounds<brix::Pixels> bounds_;
  brix::Bounds<brix::Pixels> visible_bounds_;
  PhysicalBounds physical_bounds_;
  DisplayUuid uuid_;
};

// The name-based (SHA-1) UUID of a monitor's device name: the name as 32 UTF-16 code units,
// high byte first, padded with zeros (a longer name keeps its first 31 units), in the DNS
// namespace. The same output gets the same UUID across runs.
DisplayUuid display_uuid(std::string_view device_name);
// "6ba7b810-9dad-11d1-80b4-00c04fd430c8"
std::string uuid_string(const DisplayUuid& uuid);

std::optional<WindowsDisplay> display_from_monitor(host::win::MonitorHandle handle);
std::optional<WindowsDisplay> primary_display();
// Every monitor that could be read, in the window system's order.
std::vector<std::shared_ptr<brix::PlatformDisplay>> displays();

}  // namespace brix_windows
