#include "framework_windows/frame_thread.h"

#include <pthread.h>

#include "base/log.h"
#include "framework_windows/fast/device_recovery.h"
#include "framework_windows/log_targets.h"
#include "host/gpu/device.h"
#include "host/gpu/status.h"
#include "host/win/message_loop.h"
#include "host/win/thread_pool.h"
#include "host/win/window.h"

namespace brix_windows {

bool paces_to_vsync(std::optional<VSyncProvider::Clock::time_point> last_tick, VSyncProvider::Clock::time_point now) {
  if (!last_tick) return false;
  if (now <= *last_tick) return true;
  return now - *last_tick <= kPacingWindow;
}

FramePacer::FramePacer(std::shared_ptr<FrameRequestSignal> signal, std::shared_ptr<std::atomic<bool>> stop,
                       std::weak_ptr<WindowHandleList> windows, uint64_t validation_number, VSyncProvider vsync,
                       std::optional<DeviceWatch> device_watch)
    : signal_(std::move(signal)),
      stop_(std::move(stop)),
      windows_(std::move(windows)),
      validation_number_(validation_number),
      vsync_(vsync),
      device_watch_(std::move(device_watch)) {
  watch_device_removal();
}

FramePacer::~FramePacer() { unwatch_device_removal(); }

FramePacer::FramePacer(FramePacer&& other) noexcept
    : signal_(std::move(other.signal_)),
      stop_(std::move(other.stop_)),
      windows_(std::move(other.windows_)),
      validation_number_(other.validation_number_),
      vsync_(other.vsync_),
      last_tick_(other.last_tick_),
      device_watch_(std::move(other.device_watch_)),
      removal_listener_(std::exchange(other.removal_listener_, 0)) {
  other.device_watch_.reset();
}

void FramePacer::watch_device_removal() {
  if (!device_watch_ || !device_watch_->devices.device) return;
  removal_listener_ = device_watch_->devices.device->register_device_removed([signal = signal_] { signal->raise(); });
}

void FramePacer::unwatch_device_removal() {
  if (removal_listener_ == 0 || !device_watch_ || !device_watch_->devices.device) return;
  device_watch_->devices.device->unregister_device_removed(std::exchange(removal_listener_, 0));
}

void FramePacer::recover_lost_device_if_needed() {
  if (!device_watch_) return;
  DeviceWatch& watch = *device_watch_;
  const host::gpu::Status removed =
      watch.devices.device ? watch.devices.device->removed_reason() : host::gpu::Status::ok;
  const bool lost = !host::gpu::succeeded(removed);
  if (lost) LOG_ERROR(kPlatformLog, "DirectX device lost detected: {}", host::gpu::status_error(removed).to_string());
  const bool invalid = watch.devices_invalid && watch.devices_invalid->exchange(false);
  if (!lost && !invalid) return;
  unwatch_device_removal();
  base::Result<void> recovered = recover_lost_device(watch.devices, *watch.handoff, watch.platform_window,
                                                     validation_number_, windows_, watch.create_devices);
  if (!recovered.ok()) device_lost_panic(recovered.error());
  watch_device_removal();
}

bool FramePacer::wait_for_request() {
  std::unique_lock lock(signal_->mutex);
  // Nothing here can fail on its own, so the thread sleeps until asked.
  signal_->condition.wait(lock, [&] { return signal_->requested || stop_->load(); });
  if (stop_->load()) return false;
  signal_->requested = false;
  return true;
}

bool FramePacer::tick() {
  if (paces_to_vsync(last_tick_, VSyncProvider::Clock::now())) vsync_.wait_for_vsync();
  last_tick_ = VSyncProvider::Clock::now();
  if (stop_->load()) return false;
  recover_lost_device_if_needed();

  std::shared_ptr<WindowHandleList> windows = windows_.lock();
  if (!windows) return false;
  std::shared_lock guard(windows->lock);
  for (const auto& entry : windows->entries) {
    bool drawable = host::win::is_window_visible(entry->window) && !host::win::is_iconic(entry->window);
    if (entry->drawable.exchange(drawable) != drawable) {
      auto posted = host::win::post_message(entry->window, kDrawableChanged, validation_number_, 0);
      if (!posted.ok()) LOG_ERROR(kPlatformLog, "unable to tell a window its drawable state: {}", posted.error().to_string());
    }
    if (entry->frame_request->redraw_requested.exchange(false) && host::win::is_window(entry->window)) {
      auto invalidated = host::win::invalidate(entry->window);
      if (!invalidated.ok()) LOG_ERROR(kPlatformLog, "unable to invalidate a window: {}", invalidated.error().to_string());
    }
  }
  return true;
}

void FramePacer::run() {
  while (wait_for_request() && tick()) {
  }
}

base::Result<std::shared_ptr<std::atomic<bool>>> start_frame_thread(std::shared_ptr<FrameRequestSignal> signal,
                                                                    std::weak_ptr<WindowHandleList> windows,
                                                                    uint64_t validation_number,
                                                                    std::optional<DeviceWatch> device_watch) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  FramePacer pacer(std::move(signal), stop, std::move(windows), validation_number, VSyncProvider(),
                   std::move(device_watch));
  TRY_CONTEXT(host::win::spawn_detached_thread([pacer = std::move(pacer)]() mutable {
                pthread_setname_np(pthread_self(), "VSyncProvider");
                pacer.run();
              }),
              "start the frame pacing thread");
  return stop;
}

void stop_frame_thread(const std::shared_ptr<std::atomic<bool>>& stop, FrameRequestSignal& signal) {
  stop->store(true);
  signal.raise();
}

}  // namespace brix_windows
