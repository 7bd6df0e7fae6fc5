/*
 * Keeps the requested backdrop as a property on the window itself, so setter and getter share
 * nothing but the property's name.
 */
#include "framework_windows/fast/backdrop.h"

#include "base/log.h"
#include "host/win/window.h"

namespace brix_windows {

namespace {

constexpr const char* kBackdropLog = "brix_windows::fast::backdrop";
constexpr const char* kBackdropProperty = "BrixFast::SystemBackdrop";

}  // namespace

void set_system_backdrop(host::win::WindowHandle hwnd, int32_t type) {
  if (!host::win::set_prop(hwnd, kBackdropProperty, static_cast<uint32_t>(type))) {
    LOG_WARN(kBackdropLog, "Setting the system backdrop to {} failed: {}", type, "invalid window handle");
  }
}

int32_t system_backdrop(host::win::WindowHandle hwnd) {
  // Casting through uint32_t on both sides brings a negative type back unchanged: -1 is stored as
  // 0xFFFFFFFF and read as -1.
  return static_cast<int32_t>(static_cast<uint32_t>(host::win::get_prop(hwnd, kBackdropProperty)));
}

}  // namespace brix_windows
