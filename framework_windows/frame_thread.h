#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/result.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/fast/devices_handoff.h"
#include "framework_windows/frame_request.h"
#include "framework_windows/vsync_provider.h"
#include "framework_windows/window_handle_list.h"

namespace brix_windows {

// The private message that tells a native window its drawable state changed.
inline constexpr uint32_t kDrawableChanged = 0x400 + 11;

// Frames that follow the previous tick within this span wait for the vertical blank.
inline constexpr std::chrono::milliseconds kPacingWindow{40};

// Whether a tick at `now` waits for the vertical blank: only when the previous tick was at
// most 40 ms before (an instant in the future counts as no time at all).
bool paces_to_vsync(std::optional<VSyncProvider::Clock::time_point> last_tick, VSyncProvider::Clock::time_point now);

// What the frame thread watches of the graphics device: its own copy of the process's
// devices, the flag any window raises when it finds the device lost, and where new devices
// are announced.
struct DeviceWatch {
  DirectXDevices devices;
  std::shared_ptr<std::atomic<bool>> devices_invalid;
  std::shared_ptr<DevicesHandoff> handoff = std::make_shared<DevicesHandoff>();
  host::win::WindowHandle platform_window{};
  std::function<base::Result<DirectXDevices>()> create_devices = [] { return DirectXDevices::create(); };
};

// The frame pacing thread's work: wait for frame requests, pace them to the vertical blank
// when they come close together, then tell each window whether it can be drawn and
// invalidate those that asked for a frame, so that they paint on the main thread.
class FramePacer {
 public:
  FramePacer(std::shared_ptr<FrameRequestSignal> signal, std::shared_ptr<std::atomic<bool>> stop,
             std::weak_ptr<WindowHandleList> windows, uint64_t validation_number, VSyncProvider vsync,
             std::optional<DeviceWatch> device_watch = std::nullopt);
  ~FramePacer();
  FramePacer(FramePacer&&) noexcept;
  FramePacer& operator=(FramePacer&&) = delete;

  // Blocks until a request arrives; false when the thread must stop instead.
  bool wait_for_request();
  // Serves the requests made so far, recovering a lost device first; false when the window
  // list is gone.
  bool tick();
  // The thread's loop: wait, tick, until stopped or the list is gone.
  void run();

 private:
  std::shared_ptr<FrameRequestSignal> signal_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::weak_ptr<WindowHandleList> windows_;
  uint64_t validation_number_;
  VSyncProvider vsync_;
  std::optional<VSyncProvider::Clock::time_point> last_tick_;
  std::optional<DeviceWatch> device_watch_;
  uint64_t removal_listener_ = 0;  // wakes the thread when the watched device is removed

  void watch_device_removal();
  void unwatch_device_removal();
  // Recreates the devices when the watched one is removed or a window found it lost.
  void recover_lost_device_if_needed();
};

// Starts the detached thread "VSyncProvider"; the answer is its stop flag.
base::Result<std::shared_ptr<std::atomic<bool>>> start_frame_thread(std::shared_ptr<FrameRequestSignal> signal,
                                                                    std::weak_ptr<WindowHandleList> windows,
                                                                    uint64_t validation_number,
                                                                    std::optional<DeviceWatch> device_watch);
// Asks the thread to end: at once while it waits, after its tick while it ticks. It is never
// joined.
void stop_frame_thread(const std::shared_ptr<std::atomic<bool>>& stop, FrameRequestSignal& signal);

}  // namespace brix_windows
