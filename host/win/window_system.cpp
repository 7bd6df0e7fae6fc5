#include "host/win/window_system.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include "base/log.h"
#include "host/win/backend.h"
#include "host/win/input_translator.h"
#include "host/win/x11_backend.h"
#include "host/win/xkb_keyboard.h"

namespace host::win {
namespace {

std::mutex selection_mutex;
std::shared_ptr<detail::Backend> current;
std::vector<Monitor> headless_monitor_list;
uint32_t headless_dpi = 96;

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

std::shared_ptr<Backend> backend() {
  std::lock_guard lock(selection_mutex);
  if (!current) current = choose();
  return current;
}

base::Result<std::vector<Monitor>> HeadlessBackend::monitors() {
  uint32_t dpi_value = dpi();
  std::lock_guard lock(selection_mutex);
  std::vector<Monitor> list = headless_monitor_list;
  for (Monitor& m : list) m.dpi = dpi_value;
  return list;
}

uint32_t HeadlessBackend::dpi() {
  if (std::optional<uint32_t> fixed = dpi_override()) return *fixed;
  std::lock_guard lock(selection_mutex);
  return headless_dpi;
}

std::optional<uint32_t> dpi_override() {
  const char* text = std::getenv(kDpiOverrideVariable);
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 10);
  if (*end != '\0' || value < 1 || value > 10000) return std::nullopt;
  return static_cast<uint32_t>(value);
}

}  // namespace detail

WindowSystem window_system() { return detail::backend()->kind(); }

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
    // Headless, the layer alone keeps the keymap's state: it starts from the default keymap
    // with nothing held, as at start, not from the state an X server left, which may still
    // hold a modifier whose release that server had yet to confirm.
    detail::set_keyboard(nullptr);
  }
  std::lock_guard lock(selection_mutex);
  current = std::move(next);
  return {};
}

void set_headless_monitors(std::vector<Monitor> list) {
  std::lock_guard lock(selection_mutex);
  headless_monitor_list = std::move(list);
}

void set_headless_dpi(uint32_t dpi) {
  std::shared_ptr<detail::Backend> native = detail::backend();
  uint32_t before = native->dpi();
  {
    std::lock_guard lock(selection_mutex);
    headless_dpi = dpi;
  }
  if (native->kind() == WindowSystem::headless) detail::deliver_dpi_change(before, native->dpi());
}

}  // namespace host::win
