#include "framework_windows/window_present_target.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "host/gpu/present_target.h"
#include "host/gpu/x_window_target.h"
#include "host/win/window.h"

namespace brix_windows {
namespace {

// One connection to an X server carries the presents of every window shown on it; it closes
// with the last of them.
base::Result<std::shared_ptr<host::gpu::XPresentConnection>> present_connection() {
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<host::gpu::XPresentConnection>> connections;
  const char* display = std::getenv("DISPLAY");
  std::lock_guard lock(mutex);
  std::weak_ptr<host::gpu::XPresentConnection>& slot = connections[display ? display : ""];
  if (auto connection = slot.lock()) return connection;
  std::shared_ptr<host::gpu::XPresentConnection> connection = TRY(host::gpu::connect_x_present(display));
  slot = connection;
  return connection;
}

}  // namespace

base::Result<std::shared_ptr<host::gpu::PresentTarget>> window_present_target(host::win::WindowHandle hwnd) {
  const std::optional<host::win::NativeSurface> surface = host::win::native_surface(hwnd);
  if (!surface || surface->x_window == 0) {
    return std::shared_ptr<host::gpu::PresentTarget>(std::make_shared<host::gpu::OffscreenTarget>());
  }
  std::shared_ptr<host::gpu::XPresentConnection> connection = TRY(present_connection());
  return std::shared_ptr<host::gpu::PresentTarget>(
      TRY(host::gpu::create_x_window_target(connection, surface->x_window)));
}

}  // namespace brix_windows
