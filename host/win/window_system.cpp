#include "host/win/window_system.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include "base/log.h"
#include "host/win/backend.h"
#include "host/win/x11_backend.h"

namespace host::win {
namespace {

std::mutex selection_mutex;
std::unique_ptr<detail::Backend> current;
std::vector<Monitor> headless_monitor_list;

std::unique_ptr<detail::Backend> choose() {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    auto x11 = detail::connect_x11();
    if (x11.ok()) return std::move(x11).take();
    // Without this line the user only learns later that windows cannot be shown, not why.
    LOG_WARN("host::win", "display {}: {}; windows stay offscreen", display, x11.error().to_string());
  }
  return std::make_unique<detail::HeadlessBackend>();
}

}  // namespace

namespace detail {

Backend& backend() {
  std::lock_guard lock(selection_mutex);
  if (!current) current = choose();
  return *current;
}

base::Result<std::vector<Monitor>> HeadlessBackend::monitors() {
  std::lock_guard lock(selection_mutex);
  return headless_monitor_list;
}

}  // namespace detail

WindowSystem window_system() { return detail::backend().kind(); }

base::Result<void> use_window_system(WindowSystem system) {
  for (const auto& record : detail::all_windows())
    if (!record->message_only)
      return base::Error("cannot switch the window system while native windows exist");
  std::unique_ptr<detail::Backend> next;
  if (system == WindowSystem::x11) {
    auto x11 = detail::connect_x11();
    if (!x11.ok()) return std::move(x11).error();
    next = std::move(x11).take();
  } else {
    next = std::make_unique<detail::HeadlessBackend>();
  }
  std::lock_guard lock(selection_mutex);
  current = std::move(next);
  return {};
}

void set_headless_monitors(std::vector<Monitor> list) {
  std::lock_guard lock(selection_mutex);
  headless_monitor_list = std::move(list);
}

}  // namespace host::win
