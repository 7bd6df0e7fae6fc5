#pragma once

#include <string_view>

#include "base/result.h"
#include "framework/platform/platform.h"

namespace brix_windows {

// A logind sleep inhibitor held for the application: the system stays awake until it is
// dropped. Several are independent of each other.
class LogindPowerRequest final : public brix::PowerRequest {
 public:
  static base::Result<std::unique_ptr<brix::PowerRequest>> take(std::string_view reason);
  // Takes over the inhibitor's descriptor.
  explicit LogindPowerRequest(int lock) : lock_(lock) {}
  LogindPowerRequest(const LogindPowerRequest&) = delete;
  LogindPowerRequest& operator=(const LogindPowerRequest&) = delete;
  // Releases the inhibitor; a failure to do so is logged.
  ~LogindPowerRequest() override;

 private:
  int lock_;
};

}  // namespace brix_windows
