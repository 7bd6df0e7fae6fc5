#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "framework_windows/directx_devices.h"

namespace brix_windows {

// The process's new devices on their way from the frame thread to the platform window and
// the windows after a device loss. The recovery leaves them here and its messages carry only
// their generation, so no message ever carries a pointer for its receiver to follow.
class DevicesHandoff {
 public:
  // Makes `devices` the latest; the answer is their generation, never 0.
  uint64_t publish(DirectXDevices devices) {
    auto shared = std::make_shared<const DirectXDevices>(std::move(devices));
    std::lock_guard guard(mutex_);
    latest_ = std::move(shared);
    return ++generation_;
  }
  // The devices of `generation` while they are the latest; null for any other number.
  std::shared_ptr<const DirectXDevices> take(uint64_t generation) const {
    std::lock_guard guard(mutex_);
    return generation != 0 && generation == generation_ ? latest_ : nullptr;
  }

 private:
  mutable std::mutex mutex_;
  uint64_t generation_ = 0;
  std::shared_ptr<const DirectXDevices> latest_;
};

}  // namespace brix_windows
