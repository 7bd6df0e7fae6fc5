/*
 * Brings the windows back after the graphics device is lost. A resize that fails on a lost device
 * sets the window's recovery flag and requests a frame; recover_lost_device then makes new
 * devices, publishes them in the handoff and messages the platform window and the listed windows.
 * Each window rebuilds its renderer through handle_devices_replaced, and a failure there sets the
 * flag again, closing the circle. The failure count in the window's state limits how often that
 * can repeat.
 */
#include "framework_windows/fast/device_recovery.h"

#include <thread>
#include <vector>

#include "base/log.h"
#include "base/panic.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/events.h"
#include "framework_windows/fast/devices_handoff.h"
#include "framework_windows/log_targets.h"
#include "framework_windows/native_window_state.h"
#include "framework_windows/window_handle_list.h"
#include "host/gpu/device.h"
#include "host/gpu/status.h"
#include "host/win/message_loop.h"

namespace brix_windows {

namespace {

constexpr const char* kPlatformLogTarget = "brix_windows::platform";
// The outermost context on the error of both retry loops, the one for the renderer and the one for
// the devices.
constexpr const char* kGaveUp = "DirectXRenderer failed to recover from lost device after multiple attempts";

// Before attempt n (counting from 0) of a recovery: nothing, then 110, 120, 130, 140 ms.
std::chrono::milliseconds wait_before_attempt(uint32_t n) { return std::chrono::milliseconds(100 + 10 * n); }

// Sends `message` to every listed window, the list read once: a window's thread may be the
// one that changes the list, so it is not held locked while the windows answer.
void send_to_windows(const std::weak_ptr<WindowHandleList>& list, uint32_t message, uint64_t validation_number,
                     int64_t lparam) {
  std::vector<host::win::WindowHandle> windows;
  // If the list is already gone, `windows` stays empty and nothing is sent.
  if (std::shared_ptr<WindowHandleList> held = list.lock()) {
    std::shared_lock guard(held->lock);
    for (const auto& entry : held->entries) windows.push_back(entry->window);
  }
  // Each send returns once that window has answered, so the windows rebuild one after another. A
  // window that cannot be reached is logged and the rest still get the message.
  for (host::win::WindowHandle window : windows) {
    if (auto sent = host::win::send_message(window, message, validation_number, lparam); !sent.ok()) {
      LOG_ERROR(kPlatformLogTarget, "unable to reach a window during device recovery: {}", sent.error().to_string());
    }
  }
}

}  // namespace

void sleep_for_recovery(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

void resize_renderer(NativeWindowState& state, uint32_t width, uint32_t height, bool from_paint) {
  if (!state.renderer) return;
  WindowRenderer& renderer = *state.renderer;
  // The renderer may already hold the size at which it failed and would see no change in the same
  // size; forgetting it makes the retry do the work.
  if (state.pending_resize) renderer.forget_size();
  base::Result<void> resized = renderer.resize(width, height);
  if (resized.ok()) {
    state.pending_resize.reset();
    return;
  }
  if (!renderer.device_lost()) {
    LOG_ERROR(kDeviceRecoveryLog, "Failed to resize renderer to {}x{}, retrying at the next frame: {}", width, height,
              resized.error().to_string());
    state.pending_resize = std::pair{width, height};
    // A paint that asked for another frame here would repeat without pause for as long as the
    // resize fails.
    if (!from_paint) state.frame_request_handle->request();
    return;
  }
  LOG_ERROR(kDeviceRecoveryLog, "Failed to resize renderer, invalidating devices: {}", resized.error().to_string());
  state.pending_resize.reset();
  // The flag is set before the request, so that the frame thread finds it when it wakes.
  state.device_recovery_flag->store(true);
  state.frame_request_handle->request();
}

base::Result<void> recover_renderer(WindowRenderer& renderer, const DirectXDevices& devices,
                                    const RecoverySleep& sleep) {
  std::optional<base::Error> last;
  for (uint32_t attempt = 0; attempt < kRecoveryAttempts; ++attempt) {
    // The first attempt starts at once. If all five fail, the waits add up to 110 + 120 + 130 +
    // 140 = 500 ms.
    if (attempt > 0) sleep(wait_before_attempt(attempt));
    LOG_INFO(kDeviceRecoveryLog, "DirectXRenderer handling device lost");
    base::Result<void> rebuilt = renderer.handle_device_lost(devices);
    if (rebuilt.ok()) return {};
    // Each failure replaces the one before, so the caller sees the cause of the last attempt.
    last = std::move(rebuilt).error().context("DirectXRenderer handling device lost");
  }
  // `last` is set here because every pass either returns or stores an error; this relies on
  // kRecoveryAttempts being at least 1.
  return std::move(*last).context(kGaveUp);
}

void handle_devices_replaced(NativeWindowState& state, const DirectXDevices& devices, const RecoverySleep& sleep) {
  if (!state.renderer) return;
  base::Result<void> recovered = recover_renderer(*state.renderer, devices, sleep);
  if (recovered.ok()) {
    state.recovery_failures = 0;
    state.pending_resize.reset();
    state.force_redraw = true;
    return;
  }
  // Counts whole recoveries, not single rebuilds: with five rebuilds in each, the process ends
  // after 25 failed rebuilds without a success between them.
  ++state.recovery_failures;
  // Used for the log line only; a missing device counts as lost.
  const bool new_device_lost = !devices.device || !host::gpu::succeeded(devices.device->removed_reason());
  LOG_ERROR(kDeviceRecoveryLog, "Failed to recover renderer from lost device (attempt {} of {}), new device lost: {}: {}",
            state.recovery_failures, kRecoveryAttempts, new_device_lost, recovered.error().to_string());
  // Does not return, so the fifth failure asks for no further recovery.
  if (state.recovery_failures >= kRecoveryAttempts) device_lost_panic(recovered.error());
  state.device_recovery_flag->store(true);
  state.frame_request_handle->request();
}

void device_lost_panic(const base::Error& error) { base::fatal("Device lost: " + error.to_string()); }

base::Result<void> recover_lost_device(DirectXDevices& devices, DevicesHandoff& handoff,
                                       host::win::WindowHandle platform_window, uint64_t validation_number,
                                       const std::weak_ptr<WindowHandleList>& windows,
                                       const std::function<base::Result<DirectXDevices>()>& create_devices,
                                       const RecoverySleep& sleep) {
  // Comes before the first attempt, on top of the waits between attempts: a recovery that fails
  // throughout has waited 350 + 500 = 850 ms.
  sleep(std::chrono::milliseconds(350));
  std::optional<base::Error> last;
  std::optional<DirectXDevices> created;
  for (uint32_t attempt = 0; attempt < kRecoveryAttempts && !created; ++attempt) {
    if (attempt > 0) sleep(wait_before_attempt(attempt));
    base::Result<DirectXDevices> made = create_devices();
    if (made.ok()) {
      created = std::move(made).take();
    } else {
      last = std::move(made).error().context("Failed to recreate new DirectX devices after device lost");
    }
  }
  // `devices` is assigned only after this point, so on failure the caller keeps the old ones.
  if (!created) return std::move(*last).context(kGaveUp);
  devices = std::move(*created);
  LOG_INFO(kPlatformLogTarget, "DirectX devices successfully recreated.");
  // Publishing must come before the messages, which carry just the generation number; the
  // receivers need it to find the devices in the handoff.
  const auto generation = static_cast<int64_t>(handoff.publish(devices));
  if (auto sent = host::win::send_message(platform_window, kDevicesReplaced, validation_number, generation);
      !sent.ok()) {
    LOG_ERROR(kPlatformLogTarget, "unable to hand the platform its new devices: {}", sent.error().to_string());
  }
  // Without a list there is nobody to redraw, and the 200 ms wait is skipped.
  if (windows.expired()) return {};
  send_to_windows(windows, kDevicesReplaced, validation_number, generation);
  sleep(std::chrono::milliseconds(200));
  // The list is read again for this send, so a window added during the wait is told to draw too.
  send_to_windows(windows, kForceDraw, validation_number, 0);
  return {};
}

}  // namespace brix_windows
