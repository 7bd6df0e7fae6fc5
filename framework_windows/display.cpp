#include "framework_windows/display.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/log.h"
#include "framework_windows/log_targets.h"

namespace brix_windows {

namespace {

// The RFC 4122 namespace of DNS names.
constexpr DisplayUuid kDnsNamespace = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                                       0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};

// The width of a monitor's device-name field, in UTF-16 code units.
constexpr size_t kDeviceNameUnits = 32;

std::u16string utf16_of(std::string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    int extra = byte < 0x80 ? 0 : byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : -1;
    if (extra < 0 || (extra > 0 && i + extra >= text.size())) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    char32_t point = extra == 0 ? byte : byte & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += extra + 1;
    if (point >= 0x10000) {
      point -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(point));
    }
  }
  return out;
}

brix::Bounds<brix::Pixels> logical(host::win::Rect rect, float scale) {
  return {{brix::Pixels(static_cast<float>(rect.x) / scale), brix::Pixels(static_cast<float>(rect.y) / scale)},
          {brix::Pixels(static_cast<float>(rect.width) / scale),
           brix::Pixels(static_cast<float>(rect.height) / scale)}};
}

// Saturating, with NaN as zero.
int32_t to_device(float value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<float>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (value >= static_cast<float>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

std::string bounds_text(brix::Bounds<brix::Pixels> b) {
  return fmt::format("Bounds {{ origin: ({}px, {}px), size: ({}px, {}px) }}", b.origin.x.value, b.origin.y.value,
                     b.size.width.value, b.size.height.value);
}

}  // namespace

DisplayUuid display_uuid(std::string_view device_name) {
  std::u16string units = utf16_of(device_name);
  units.resize(std::min(units.size(), kDeviceNameUnits - 1));
  units.resize(kDeviceNameUnits, u'\0');

  std::array<uint8_t, kDnsNamespace.size() + kDeviceNameUnits * 2> input{};
  std::copy(kDnsNamespace.begin(), kDnsNamespace.end(), input.begin());
  for (size_t i = 0; i < kDeviceNameUnits; ++i) {
    input[kDnsNamespace.size() + 2 * i] = static_cast<uint8_t>(units[i] >> 8);
    input[kDnsNamespace.size() + 2 * i + 1] = static_cast<uint8_t>(units[i] & 0xFF);
  }
  std::array<uint8_t, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_sha1(), nullptr);

  DisplayUuid uuid{};
  std::copy_n(digest.begin(), uuid.size(), uuid.begin());
  uuid[6] = static_cast<uint8_t>((uuid[6] & 0x0F) | 0x50);  // version 5
  uuid[8] = static_cast<uint8_t>((uuid[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return uuid;
}

std::string uuid_string(const DisplayUuid& uuid) {
  std::string out;
  for (size_t i = 0; i < uuid.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += fmt::format("{:02x}", uuid[i]);
  }
  return out;
}

WindowsDisplay::WindowsDisplay(const host::win::Monitor& monitor)
    : handle_(monitor.handle),
      display_id_{monitor.handle.value},
      scale_factor_(static_cast<float>(monitor.dpi) / 96.0f),
      bounds_(logical(monitor.bounds, scale_factor_)),
      visible_bounds_(logical(monitor.work_area, scale_factor_)),
      physical_bounds_{monitor.bounds.x, monitor.bounds.y, monitor.bounds.width, monitor.bounds.height},
      uuid_(display_uuid(monitor.name)) {}

std::optional<brix::Duration> WindowsDisplay::refresh_interval() const {
  std::optional<host::win::Monitor> monitor = host::win::monitor_info(handle_);
  if (!monitor) {
    LOG_ERROR(kDisplayLog, "monitor {} is no longer connected", handle_.value);
    return std::nullopt;
  }
  if (monitor->refresh_hz < 2) return std::nullopt;
  return brix::Duration(0, 1'000'000'000u / monitor->refresh_hz);
}

bool WindowsDisplay::contains_center_of(brix::Bounds<brix::Pixels> window_bounds) const {
  float center_x = (window_bounds.origin.x.value + window_bounds.size.width.value / 2) * scale_factor_;
  float center_y = (window_bounds.origin.y.value + window_bounds.size.height.value / 2) * scale_factor_;
  std::optional<host::win::Monitor> monitor = host::win::monitor_from_point(
      {to_device(center_x), to_device(center_y)}, host::win::MonitorFallback::none);
  return monitor && WindowsDisplay(*monitor).uuid_ == uuid_;
}

std::string WindowsDisplay::debug_string() const {
  return fmt::format(
      "WindowsDisplay {{ handle: {}, display_id: {}, scale_factor: {}, bounds: {}, visible_bounds: {}, "
      "physical_bounds: {{ x: {}, y: {}, width: {}, height: {} }}, uuid: {} }}",
      handle_.value, display_id_.value, scale_factor_, bounds_text(bounds_), bounds_text(visible_bounds_),
      physical_bounds_.x, physical_bounds_.y, physical_bounds_.width, physical_bounds_.height, uuid_string(uuid_));
}

std::optional<WindowsDisplay> display_from_monitor(host::win::MonitorHandle handle) {
  std::optional<host::win::Monitor> monitor = host::win::monitor_info(handle);
  if (!monitor) {
    LOG_ERROR(kDisplayLog, "monitor {} is no longer connected", handle.value);
    return std::nullopt;
  }
  return WindowsDisplay(*monitor);
}

std::optional<WindowsDisplay> primary_display() {
  // On X the primary monitor is the one RandR marks so, wherever it lies.
  std::optional<host::win::Monitor> monitor = host::win::primary_monitor();
  if (!monitor) {
    LOG_ERROR(kDisplayLog, "can not find the primary monitor: no monitor is connected");
    return std::nullopt;
  }
  return WindowsDisplay(*monitor);
}

std::vector<std::shared_ptr<brix::PlatformDisplay>> displays() {
  std::vector<std::shared_ptr<brix::PlatformDisplay>> list;
  list.reserve(4);
  auto monitors = host::win::monitors();
  if (!monitors.ok()) {
    LOG_ERROR(kDisplayLog, "unable to enumerate the monitors: {}", monitors.error().to_string());
    return list;
  }
  for (const host::win::Monitor& monitor : *monitors) list.push_back(std::make_shared<WindowsDisplay>(monitor));
  return list;
}

}  // namespace brix_windows
